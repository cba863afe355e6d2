#include "viewer/picture_part.h"

#include <cstring>
#include <vector>

#include "vesk/image/box_filter.h"
#include "vesk/image/parallel_bands.h"

namespace vesk {

namespace {

// Each image pixel repeated `factor` times along and down: the picture rows
// [first, end) of the part.
void Enlarge(const WindowedRows& rows, int factor, int left, int top, int width, int height, int first, int end,
             std::uint8_t* out)
{
    const std::size_t stride = BitmapStride(width);
    const int channels = rows.GetChannels();
    const int x0 = left / factor, x1 = (left + width - 1) / factor + 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(channels));
    const std::uint8_t* previous = nullptr;
    for (int y = first; y < end; ++y) {
        const int image_row = (top + y) / factor;
        std::uint8_t* o = out + static_cast<std::size_t>(height - 1 - y) * stride;
        // Rows from the same image row are the same.
        if (previous && (top + y - 1) / factor == image_row) {
            std::memcpy(o, previous, static_cast<std::size_t>(width) * 3);
        } else {
            rows.Map(image_row, x0, x1 - x0, row.data());
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = row.data() + static_cast<std::size_t>((left + x) / factor - x0) * channels;
                o[3 * x] = p[0];
                o[3 * x + 1] = p[channels == 3 ? 1 : 0];
                o[3 * x + 2] = p[channels == 3 ? 2 : 0];
            }
        }
        previous = o;
    }
}

// Each picture pixel the mean of its cell of image pixels: the picture rows
// [first, end) of the part.
void Reduce(const WindowedRows& rows, const Viewport& viewport, int left, int top, int width, int height, int first,
            int end, std::uint8_t* out)
{
    std::vector<int> bounds(static_cast<std::size_t>(width) + 1);
    for (int x = 0; x <= width; ++x) bounds[static_cast<std::size_t>(x)] = viewport.SourceColumn(left + x);
    const int x0 = bounds.front(), count = bounds.back() - x0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(count) * static_cast<std::size_t>(rows.GetChannels()));
    BoxRowSums sums(std::move(bounds), rows.GetChannels());
    for (int y = first; y < end; ++y) {
        for (int r = viewport.SourceRow(top + y), r1 = viewport.SourceRow(top + y + 1); r < r1; ++r) {
            rows.Map(r, x0, count, row.data());
            sums.Add(row.data());
        }
        sums.Take(out + static_cast<std::size_t>(height - 1 - y) * BitmapStride(width), 3);
    }
}

}  // namespace

void DrawPicturePart(const WindowedRows& rows, const Viewport& viewport, int left, int top, int width, int height,
                     std::uint8_t* out)
{
    const bool enlarged = viewport.GetPictureWidth() >= viewport.GetColumns();
    // The image samples a picture row is drawn from, to share the rows out
    // among threads.
    const std::int64_t cost = enlarged
                                  ? width
                                  : std::int64_t{viewport.SourceColumn(left + width) - viewport.SourceColumn(left)} *
                                        (viewport.SourceRow(top + height) - viewport.SourceRow(top)) / height;
    ForEachBand(height, cost * rows.GetChannels(), [&](int first, int end) {
        if (enlarged) {
            Enlarge(rows, viewport.GetFactor(), left, top, width, height, first, end, out);
        } else {
            Reduce(rows, viewport, left, top, width, height, first, end, out);
        }
    });
}

}  // namespace vesk
