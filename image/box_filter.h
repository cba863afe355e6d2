// Scaling a picture down with a box filter: each pixel of the result is the
// mean of the pixels of the source that its area covers, so that a
// downscaled radiograph shows no aliasing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// Scales `width` x `height` pixels of `channels` (1 or 3) 8-bit samples down to
// `out_width` x `out_height` (no larger than the source), into `out` as
// rows of out_width * channels bytes, top row first. Row y of the source
// begins at `first_row + y * row_step` (a negative step for a bottom-up
// bitmap).
void BoxScale(const std::uint8_t* first_row, std::ptrdiff_t row_step, int width, int height, int channels,
              std::uint8_t* out, int out_width, int out_height);
// The same into rows `out_row_step` bytes apart from `out` on (a bitmap's
// padded or bottom-up rows).
void BoxScale(const std::uint8_t* first_row, std::ptrdiff_t row_step, int width, int height, int channels,
              std::uint8_t* out, std::ptrdiff_t out_row_step, int out_width, int out_height);

// The size that fits `width` x `height` into `limit` x `limit` keeping the
// aspect, never larger than the source and at least one pixel a side.
void FitInto(int width, int height, int limit, int& out_width, int& out_height);

}  // namespace vesk
