// The part of the scaled picture that the view shows, drawn from the image's
// 24-bit bitmap: each image pixel a square of screen pixels above 1:1 (the
// nearest pixel), each screen pixel the mean of the image pixels it covers
// below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "viewer/viewport.h"

namespace vesk {

// Bytes of a row of a 24-bit bitmap `width` pixels wide: padded to 4.
inline std::size_t BitmapStride(int width)
{
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// Writes into `out`, a bottom-up bitmap of `width` x `height`, the picture
// from picture point (left, top) on; `image` is the bottom-up bitmap of the
// image's `columns` x `rows`, and the part lies within the picture.
void DrawPicturePart(const std::uint8_t* image, int columns, int rows, const Viewport& viewport, int left, int top,
                     int width, int height, std::uint8_t* out);

}  // namespace vesk
