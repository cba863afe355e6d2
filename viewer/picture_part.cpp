#include "viewer/picture_part.h"

#include <cstring>

#include "image/box_filter.h"

namespace vesk {

namespace {

// Each image pixel repeated `factor` times along and down.
void Enlarge(const std::uint8_t* image, int rows, std::size_t image_stride, int factor, int left, int top, int width,
             int height, std::uint8_t* out, std::size_t out_stride)
{
    const std::uint8_t* previous = nullptr;
    for (int y = 0; y < height; ++y) {
        const int row = (top + y) / factor;
        std::uint8_t* o = out + static_cast<std::size_t>(height - 1 - y) * out_stride;
        // Rows from the same image row are the same.
        if (y > 0 && (top + y - 1) / factor == row) {
            std::memcpy(o, previous, static_cast<std::size_t>(width) * 3);
        } else {
            const std::uint8_t* src = image + static_cast<std::size_t>(rows - 1 - row) * image_stride;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = src + static_cast<std::size_t>((left + x) / factor) * 3;
                o[3 * x] = p[0];
                o[3 * x + 1] = p[1];
                o[3 * x + 2] = p[2];
            }
        }
        previous = o;
    }
}

}  // namespace

void DrawPicturePart(const std::uint8_t* image, int columns, int rows, const Viewport& viewport, int left, int top,
                     int width, int height, std::uint8_t* out)
{
    const std::size_t image_stride = BitmapStride(columns), out_stride = BitmapStride(width);
    if (viewport.GetPictureWidth() >= columns) {
        Enlarge(image, rows, image_stride, viewport.GetFactor(), left, top, width, height, out, out_stride);
        return;
    }
    const int x0 = viewport.SourceColumn(left), x1 = viewport.SourceColumn(left + width);
    const int y0 = viewport.SourceRow(top), y1 = viewport.SourceRow(top + height);
    // Both bitmaps are bottom-up: their rows are walked backwards.
    const std::uint8_t* first =
        image + static_cast<std::size_t>(rows - 1 - y0) * image_stride + static_cast<std::size_t>(x0) * 3;
    BoxScale(first, -static_cast<std::ptrdiff_t>(image_stride), x1 - x0, y1 - y0, 3,
             out + static_cast<std::size_t>(height - 1) * out_stride, -static_cast<std::ptrdiff_t>(out_stride), width,
             height);
}

}  // namespace vesk
