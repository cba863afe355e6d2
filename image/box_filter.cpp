#include "vesk/image/box_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

// Where each of `out` cells begins in `in` source pixels, the cells sharing
// them out evenly: cell i covers [bounds[i], bounds[i + 1]), never empty.
std::vector<int> CellBounds(int in, int out)
{
    std::vector<int> bounds(static_cast<std::size_t>(out) + 1);
    for (int i = 0; i <= out; ++i)
        bounds[static_cast<std::size_t>(i)] = static_cast<int>(static_cast<std::int64_t>(i) * in / out);
    for (int i = 1; i <= out; ++i)
        bounds[static_cast<std::size_t>(i)] =
            std::max(bounds[static_cast<std::size_t>(i)], bounds[static_cast<std::size_t>(i) - 1] + 1);
    return bounds;
}

// One row added to the sums of its cells: the loop over a cell's samples
// unrolled for the channel counts the pictures have.
template <int Channels>
void AddRow(const std::uint8_t* row, const std::vector<int>& bounds, std::uint64_t* sums)
{
    const std::uint8_t* p = row;
    for (std::size_t i = 1; i < bounds.size(); ++i, sums += Channels) {
        const std::uint8_t* end = row + static_cast<std::ptrdiff_t>(bounds[i] - bounds[0]) * Channels;
        std::uint64_t cell[Channels] = {};
        for (; p < end; p += Channels) {
            for (int s = 0; s < Channels; ++s) cell[s] += p[s];
        }
        for (int s = 0; s < Channels; ++s) sums[s] += cell[s];
    }
}

}  // namespace

BoxRowSums::BoxRowSums(std::vector<int> bounds, int channels)
    : bounds_(std::move(bounds)),
      channels_(channels),
      sums_((bounds_.size() - 1) * static_cast<std::size_t>(channels), 0)
{
}

void BoxRowSums::Add(const std::uint8_t* row)
{
    if (channels_ == 1)
        AddRow<1>(row, bounds_, sums_.data());
    else
        AddRow<3>(row, bounds_, sums_.data());
    ++rows_;
}

void BoxRowSums::Take(std::uint8_t* out, int pixel_bytes)
{
    const auto c = static_cast<std::size_t>(channels_);
    for (std::size_t i = 0; i + 1 < bounds_.size(); ++i) {
        const std::uint64_t n =
            static_cast<std::uint64_t>(rows_) * static_cast<std::uint64_t>(bounds_[i + 1] - bounds_[i]);
        for (int s = 0; s < pixel_bytes; ++s) {
            const std::uint64_t sum = sums_[i * c + (c == 1 ? 0 : static_cast<std::size_t>(s))];
            *out++ = static_cast<std::uint8_t>((sum + n / 2) / n);
        }
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    rows_ = 0;
}

void BoxScale(const std::uint8_t* first_row, std::ptrdiff_t row_step, int width, int height, int channels,
              std::uint8_t* out, int out_width, int out_height)
{
    BoxScale(first_row, row_step, width, height, channels, out, static_cast<std::ptrdiff_t>(out_width) * channels,
             out_width, out_height);
}

void BoxScale(const std::uint8_t* first_row, std::ptrdiff_t row_step, int width, int height, int channels,
              std::uint8_t* out, std::ptrdiff_t out_row_step, int out_width, int out_height)
{
    const std::vector<int> ys = CellBounds(height, out_height);
    std::vector<int> xs = CellBounds(width, out_width);
    // A cell past the source's end covers only what the source has.
    for (int& x : xs) x = std::min(x, width);
    BoxRowSums sums(std::move(xs), channels);
    for (int oy = 0; oy < out_height; ++oy) {
        const int y0 = ys[static_cast<std::size_t>(oy)], y1 = std::min(ys[static_cast<std::size_t>(oy) + 1], height);
        for (int y = y0; y < y1; ++y) sums.Add(first_row + y * row_step);
        sums.Take(out + oy * out_row_step, channels);
    }
}

void FitInto(int width, int height, int limit, int& out_width, int& out_height)
{
    const double scale = std::min({1.0, static_cast<double>(limit) / width, static_cast<double>(limit) / height});
    out_width = std::max(1, static_cast<int>(std::lround(width * scale)));
    out_height = std::max(1, static_cast<int>(std::lround(height * scale)));
}

}  // namespace vesk
