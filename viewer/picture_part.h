// The part of the scaled picture that the view shows, drawn from the image's
// rows under its window: each image pixel a square of screen pixels above
// 1:1 (the nearest pixel), each screen pixel the mean of the image pixels it
// covers below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk/image/dib_bits_converter.h"
#include "viewer/viewport.h"

namespace vesk {

// Bytes of a row of a 24-bit bitmap `width` pixels wide: padded to 4.
inline std::size_t BitmapStride(int width)
{
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// Writes into `out`, a bottom-up 24-bit bitmap of `width` x `height`, the
// picture from picture point (left, top) on; the part lies within the
// picture, which `viewport` shows of the image `rows` hold.
void DrawPicturePart(const WindowedRows& rows, const Viewport& viewport, int left, int top, int width, int height,
                     std::uint8_t* out);

}  // namespace vesk
