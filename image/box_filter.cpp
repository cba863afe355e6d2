#include "image/box_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

// Where each of `out` cells begins in `in` source pixels: cell i covers
// [bounds[i], bounds[i + 1]), never empty.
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

}  // namespace

namespace {

// One row of the source added to the sums of its cells: the loop over a
// cell's samples unrolled for the channel counts the pictures have.
template <int Channels>
void AddRow(const std::uint8_t* row, const std::vector<int>& xs, int width, int out_width, std::uint64_t* sums)
{
    for (int ox = 0; ox < out_width; ++ox, sums += Channels) {
        const int x1 = std::min(xs[static_cast<std::size_t>(ox) + 1], width);
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(xs[static_cast<std::size_t>(ox)]) * Channels;
        const std::uint8_t* end = row + static_cast<std::ptrdiff_t>(x1) * Channels;
        std::uint64_t cell[Channels] = {};
        for (; p < end; p += Channels) {
            for (int s = 0; s < Channels; ++s) cell[s] += p[s];
        }
        for (int s = 0; s < Channels; ++s) sums[s] += cell[s];
    }
}

}  // namespace

void BoxScale(const std::uint8_t* first_row, std::ptrdiff_t row_step, int width, int height, int channels,
              std::uint8_t* out, int out_width, int out_height)
{
    BoxScale(first_row, row_step, width, height, channels, out, static_cast<std::ptrdiff_t>(out_width) * channels,
             out_width, out_height);
}

void BoxScale(const std::uint8_t* first_row, std::ptrdiff_t row_step, int width, int height, int channels,
              std::uint8_t* out, std::ptrdiff_t out_row_step, int out_width, int out_height)
{
    const std::vector<int> xs = CellBounds(width, out_width), ys = CellBounds(height, out_height);
    const auto c = static_cast<std::size_t>(channels);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(out_width) * c);
    for (int oy = 0; oy < out_height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = ys[static_cast<std::size_t>(oy)], y1 = std::min(ys[static_cast<std::size_t>(oy) + 1], height);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = first_row + y * row_step;
            if (channels == 1)
                AddRow<1>(row, xs, width, out_width, sums.data());
            else
                AddRow<3>(row, xs, width, out_width, sums.data());
        }
        std::uint8_t* o = out + oy * out_row_step;
        for (int ox = 0; ox < out_width; ++ox) {
            const std::uint64_t n =
                static_cast<std::uint64_t>(y1 - y0) *
                (std::min(xs[static_cast<std::size_t>(ox) + 1], width) - xs[static_cast<std::size_t>(ox)]);
            for (std::size_t s = 0; s < c; ++s)
                *o++ = static_cast<std::uint8_t>((sums[static_cast<std::size_t>(ox) * c + s] + n / 2) / n);
        }
    }
}

void FitInto(int width, int height, int limit, int& out_width, int& out_height)
{
    const double scale = std::min({1.0, static_cast<double>(limit) / width, static_cast<double>(limit) / height});
    out_width = std::max(1, static_cast<int>(std::lround(width * scale)));
    out_height = std::max(1, static_cast<int>(std::lround(height * scale)));
}

}  // namespace vesk
