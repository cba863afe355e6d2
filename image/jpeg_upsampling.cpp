#include "vesk/image/jpeg_upsampling.h"

#include <algorithm>

vesk::jpeg::CUpsampler::CUpsampler(const SamplePlane& plane, int horizontal, int vertical, std::size_t columns)
    : plane_(plane),
      horizontal_(static_cast<std::size_t>(horizontal)),
      vertical_(static_cast<std::size_t>(vertical)),
      columns_(columns)
{
    // The library filters only planes more than two samples wide.
    const bool filtered = plane.width > 2;
    if (horizontal == 1 && vertical == 1)
        kind_ = Kind::kSame;
    else if (horizontal == 2 && vertical == 1 && filtered)
        kind_ = Kind::kFancyWidth;
    else if (horizontal == 2 && vertical == 2 && filtered)
        kind_ = Kind::kFancyBoth;
    else
        kind_ = Kind::kRepeat;
    if (kind_ != Kind::kSame) row_.resize(std::max(columns, 2 * plane.width));
    if (kind_ == Kind::kFancyBoth) sums_.resize(plane.width + 2);
}

const std::uint16_t* vesk::jpeg::CUpsampler::Row(std::size_t y)
{
    const std::size_t width = plane_.width;
    auto row = [this](std::size_t r) { return plane_.samples + r * plane_.stride; };
    // Output sample 2i is near input i and its left neighbour, 2i + 1 near i
    // and its right one; the plane's edge samples stand in for those past it.
    const std::size_t pairs = (columns_ + 1) / 2;
    switch (kind_) {
    case Kind::kSame: return row(y);
    case Kind::kRepeat: {
        const std::uint16_t* in = row(y / vertical_);
        if (horizontal_ == 1) return in;
        for (std::size_t x = 0; x < columns_; ++x) row_[x] = in[x / horizontal_];
        break;
    }
    case Kind::kFancyWidth: {
        const std::uint16_t* in = row(y);
        for (std::size_t i = 0; i < pairs; ++i) {
            const int near = 3 * in[i];
            const int left = in[i > 0 ? i - 1 : 0], right = in[std::min(i + 1, width - 1)];
            row_[2 * i] = static_cast<std::uint16_t>((near + left + 1) >> 2);
            row_[2 * i + 1] = static_cast<std::uint16_t>((near + right + 2) >> 2);
        }
        break;
    }
    case Kind::kFancyBoth: {
        // Even rows are near input row y / 2 and the one above, odd rows
        // near it and the one below; the first and last stand in past the
        // plane.
        const std::size_t r = y / 2;
        const std::uint16_t* near = row(r);
        const std::uint16_t* far = row(y % 2 ? std::min(r + 1, plane_.height - 1) : r > 0 ? r - 1 : 0);
        for (std::size_t i = 0; i < width; ++i) sums_[i + 1] = 3 * near[i] + far[i];
        sums_[0] = sums_[1];
        sums_[width + 1] = sums_[width];
        for (std::size_t i = 0; i < pairs; ++i) {
            const int sum = 3 * sums_[i + 1];
            row_[2 * i] = static_cast<std::uint16_t>((sum + sums_[i] + 8) >> 4);
            row_[2 * i + 1] = static_cast<std::uint16_t>((sum + sums_[i + 2] + 7) >> 4);
        }
        break;
    }
    }
    return row_.data();
}
