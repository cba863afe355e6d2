// Scaling a picture down with a box filter: each pixel of the result is the
// mean of the pixels of the source that its area covers, so that a
// downscaled radiograph shows no aliasing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// A box filter fed one source row at a time: the sums of a row of cells,
// cell i covering pixels [bounds[i], bounds[i + 1]) of each row added, the
// rows starting at pixel bounds[0].
class BoxRowSums {
public:
    BoxRowSums(std::vector<int> bounds, int channels);
    // A row of `channels` 8-bit samples a pixel.
    void Add(const std::uint8_t* row);
    // The means of the rows added since the last Take, rounded, into `out`,
    // `pixel_bytes` a cell (a grey mean repeated to fill them); then starts
    // again.
    void Take(std::uint8_t* out, int pixel_bytes);

private:
    std::vector<int> bounds_;
    int channels_;
    int rows_ = 0;
    std::vector<std::uint64_t> sums_;
};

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
