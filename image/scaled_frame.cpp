#include "vesk/image/scaled_frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vesk/image/box_filter.h"
#include "vesk/image/dib_bits_converter.h"

namespace vesk {

namespace {

// The display byte of every sample value a layout can hold, as the display
// image's conversion maps it.
std::vector<std::uint8_t> WindowTable(const DisplayWindow& window, std::int32_t lowest, std::int32_t count)
{
    CDIBitsConverter mapping;
    mapping.SetWindow(window.center, window.width, window.nega);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) table[static_cast<std::size_t>(i)] = mapping.MapSample(lowest + i);
    return table;
}

// Samples of one layout through the table, whose entry for value v is at
// map[v]; one loop a layout, so that none tests the layout per sample.
template <typename Sample>
void MapSamples(const std::uint8_t* row, std::size_t samples, const std::uint8_t* map, std::uint8_t* out)
{
    for (std::size_t i = 0; i < samples; ++i) {
        // Display samples are little endian: one load where the host's order
        // is the same.
        Sample value;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(&value, row + i * sizeof(Sample), sizeof(Sample));
#else
        value = static_cast<Sample>(sizeof(Sample) == 2 ? row[2 * i] | row[2 * i + 1] << 8 : row[i]);
#endif
        out[i] = map[value];
    }
}

void MapRow(const std::uint8_t* row, std::size_t samples, bool wide, bool is_signed, const std::uint8_t* map,
            std::uint8_t* out)
{
    if (wide && is_signed) MapSamples<std::int16_t>(row, samples, map, out);
    if (wide && !is_signed) MapSamples<std::uint16_t>(row, samples, map, out);
    if (!wide && is_signed) MapSamples<std::int8_t>(row, samples, map, out);
    if (!wide && !is_signed) MapSamples<std::uint8_t>(row, samples, map, out);
}

}  // namespace

CResult ScaleFrame(const CPixelSource& pixels, int index, const DisplayWindow& window, int out_width, int out_height,
                   std::uint8_t* out)
{
    const DisplayLayout& layout = pixels.GetDisplayLayout();
    const int width = layout.frame.columns, height = layout.frame.rows;
    const int channels = layout.frame.samples_per_pixel;
    const bool wide = layout.frame.bits_allocated == 16;
    // Colour samples are mapped as the bytes they are; grey ones by their
    // value, signed where the image is.
    const bool is_signed = channels == 1 && layout.is_signed;
    const std::int32_t lowest = is_signed ? (wide ? -32768 : -128) : 0;
    const std::vector<std::uint8_t> table = WindowTable(window, lowest, wide ? 65536 : 256);

    const std::size_t row_samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    const std::size_t row_bytes = row_samples * (wide ? 2 : 1);
    std::vector<std::uint8_t> band, mapped;
    for (int oy = 0; oy < out_height; ++oy) {
        // The band of source rows that this row of the result covers, each
        // sample through the window, then averaged as the box filter does.
        const int y0 = static_cast<int>(std::int64_t{oy} * height / out_height);
        const int y1 = std::max(y0 + 1, static_cast<int>(std::int64_t{oy + 1} * height / out_height));
        const auto rows = static_cast<std::size_t>(y1 - y0);
        band.resize(row_bytes * rows);
        CResult read = pixels.ReadRows(index, y0, y1 - y0, band.data());
        if (read.IsError()) return read;
        mapped.resize(row_samples * rows);
        MapRow(band.data(), mapped.size(), wide, is_signed, table.data() - lowest, mapped.data());
        BoxScale(mapped.data(), static_cast<std::ptrdiff_t>(row_samples), width, y1 - y0, channels,
                 out + static_cast<std::size_t>(oy) * static_cast<std::size_t>(out_width) *
                           static_cast<std::size_t>(channels),
                 out_width, 1);
    }
    return CResult();
}

}  // namespace vesk
