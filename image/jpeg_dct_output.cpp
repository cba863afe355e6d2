#include "vesk/image/jpeg_dct_output.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "vesk/image/idct.h"
#include "vesk/image/jpeg_block_smoothing.h"
#include "vesk/image/jpeg_upsampling.h"

namespace {

using vesk::jpeg::DctComponent;

// The inverse DCT of a component's blocks, smoothed first where the frame
// wants it.
class BlockTransform {
public:
    explicit BlockTransform(const vesk::jpeg::DctFrame& frame)
        : idct_(frame.precision), smooths_(vesk::jpeg::Smooths(frame))
    {
    }

    void operator()(const DctComponent& component, std::size_t x, std::size_t y, std::uint16_t* samples,
                    std::size_t stride)
    {
        const std::int16_t* block = component.Block(x, y);
        if (smooths_) {
            vesk::jpeg::SmoothedBlock(component, x, y, smoothed_.data());
            block = smoothed_.data();
        }
        idct_.Transform(block, component.quantisation.data(), samples, stride);
    }

private:
    vesk::CInverseDct idct_;
    bool smooths_;
    std::array<std::int16_t, 64> smoothed_;
};

void Store(std::uint8_t* out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

// A grey frame's blocks straight to the samples, as far as the frame
// reaches.
void WriteGrey(const DctComponent& component, BlockTransform& transform, const vesk::CFrameLayout& layout,
               std::uint8_t* samples)
{
    const auto columns = static_cast<std::size_t>(layout.columns), rows = static_cast<std::size_t>(layout.rows);
    std::array<std::uint16_t, 64> block;
    for (std::size_t by = 0; by < component.blocks_y; ++by) {
        for (std::size_t bx = 0; bx < component.blocks_x; ++bx) {
            transform(component, bx, by, block.data(), 8);
            const std::size_t x0 = bx * 8, y0 = by * 8;
            const std::size_t width = std::min<std::size_t>(8, columns - x0);
            const std::size_t height = std::min<std::size_t>(8, rows - y0);
            for (std::size_t y = 0; y < height; ++y) {
                std::uint8_t* out = samples + ((y0 + y) * columns + x0) * 2;
                for (std::size_t x = 0; x < width; ++x) Store(out + 2 * x, block[y * 8 + x]);
            }
        }
    }
}

// The library's tables from Cb and Cr to their parts of R, G and B, in 16
// fraction bits, for samples of `precision` bits: products rounded to
// integers for R and B, G's two left unrounded, its rounding with Cb's.
constexpr int kScaleBits = 16;

struct YcbcrTables {
    std::vector<int> cr_red, cb_blue;
    std::vector<std::int64_t> cr_green, cb_green;

    explicit YcbcrTables(int precision)
    {
        constexpr std::int64_t kHalf = std::int64_t{1} << (kScaleBits - 1);
        auto fix = [](double x) { return static_cast<std::int64_t>(x * (1 << kScaleBits) + 0.5); };
        const int top = (1 << precision) - 1, centre = 1 << (precision - 1);
        for (int i = 0; i <= top; ++i) {
            const std::int64_t x = i - centre;
            cr_red.push_back(static_cast<int>((fix(1.40200) * x + kHalf) >> kScaleBits));
            cb_blue.push_back(static_cast<int>((fix(1.77200) * x + kHalf) >> kScaleBits));
            cr_green.push_back(-fix(0.71414) * x);
            cb_green.push_back(-fix(0.34414) * x + kHalf);
        }
    }
};

const YcbcrTables& TablesFor(int precision)
{
    static const YcbcrTables eight(8), twelve(12);
    return precision == 12 ? twelve : eight;
}

// A colour frame: each component's blocks into a plane of its samples,
// then the frame a row at a time from the planes brought up to its
// resolution.
void WriteColour(const vesk::jpeg::DctFrame& frame, BlockTransform& transform, bool ycbcr,
                 const vesk::CFrameLayout& layout, std::uint8_t* samples)
{
    const auto columns = static_cast<std::size_t>(layout.columns), rows = static_cast<std::size_t>(layout.rows);
    std::array<std::vector<std::uint16_t>, 3> planes;
    std::vector<vesk::jpeg::CUpsampler> upsamplers;
    upsamplers.reserve(3);
    for (std::size_t c = 0; c < 3; ++c) {
        const DctComponent& component = frame.components[c];
        const std::size_t stride = component.blocks_x * 8;
        planes[c].resize(stride * component.blocks_y * 8);
        for (std::size_t by = 0; by < component.blocks_y; ++by)
            for (std::size_t bx = 0; bx < component.blocks_x; ++bx)
                transform(component, bx, by, planes[c].data() + (by * 8 * stride + bx * 8), stride);
        upsamplers.emplace_back(vesk::jpeg::SamplePlane{planes[c].data(), stride, component.width, component.height},
                                frame.max_horizontal / component.horizontal, frame.max_vertical / component.vertical,
                                columns);
    }
    const YcbcrTables& tables = TablesFor(frame.precision);
    const int top = (1 << frame.precision) - 1;
    auto limit = [top](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, top)); };
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint16_t* first = upsamplers[0].Row(y);
        const std::uint16_t* second = upsamplers[1].Row(y);
        const std::uint16_t* third = upsamplers[2].Row(y);
        std::uint8_t* out = samples + y * columns * 6;
        for (std::size_t x = 0; x < columns; ++x, out += 6) {
            if (ycbcr) {
                const int luma = first[x];
                const std::uint16_t cb = second[x], cr = third[x];
                Store(out, limit(luma + tables.cr_red[cr]));
                Store(out + 2,
                      limit(luma + static_cast<int>((tables.cb_green[cb] + tables.cr_green[cr]) >> kScaleBits)));
                Store(out + 4, limit(luma + tables.cb_blue[cb]));
            } else {
                Store(out, first[x]);
                Store(out + 2, second[x]);
                Store(out + 4, third[x]);
            }
        }
    }
}

}  // namespace

void vesk::jpeg::WriteDctFrame(const DctFrame& frame, bool ycbcr, const vesk::CFrameLayout& layout,
                               std::uint8_t* samples)
{
    BlockTransform transform(frame);
    if (frame.count == 1)
        WriteGrey(frame.components[0], transform, layout, samples);
    else
        WriteColour(frame, transform, ycbcr, layout, samples);
}
