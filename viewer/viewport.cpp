/*
 * Keeps the scale, the size of the scaled picture and the scroll position consistent with each
 * other, and converts between view, picture and image coordinates. The scale is either fitted,
 * following from the picture's width, or a power of two held as a level. Each change of image,
 * view or scale recomputes the picture size with Resize where needed and then passes through
 * ScrollTo, which brings the scroll position back into range. An image has to be set before
 * scaling, since the scale divides by its size.
 */
#include "viewer/viewport.h"

#include <algorithm>
#include <cmath>

namespace vesk {

void Viewport::SetImage(int columns, int rows)
{
    // At least 1, because the column and row counts serve as divisors.
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    fit_ = false;
    level_ = 0;
    Resize();
    ScrollTo(0, 0);
}

void Viewport::SetView(int width, int height)
{
    view_width_ = std::max(width, 0);
    view_height_ = std::max(height, 0);
    if (fit_) Resize();
    // Clamps again even when the scale is unchanged: a picture 1000 wide scrolled to 600 in a view
    // of 400 moves back to 500 when the view grows to 500.
    ScrollTo(scroll_x_, scroll_y_);
}

void Viewport::Fit()
{
    fit_ = true;
    Resize();
    ScrollTo(0, 0);
}

double Viewport::Scale() const
{
    return fit_ ? static_cast<double>(width_) / columns_ : std::ldexp(1.0, level_);
}

// Turns the view point into an image point at the old scale, then scrolls so that this point lands
// under (x, y) at the new one. With scroll 100, x 200 and scale 1 the image point is 300; at scale
// 2 it lies at 600, so the scroll becomes 400. Near the picture's edges the clamp in ScrollTo wins
// and the point shifts.
void Viewport::SetLevel(int level, int x, int y)
{
    if (x >= width_ - scroll_x_) x = std::min(view_width_, width_) / 2;
    if (y >= height_ - scroll_y_) y = std::min(view_height_, height_) / 2;
    // Taken before fit_, level_ and the size change, since Scale reads them.
    const double before = Scale();
    const double u = (scroll_x_ + x) / before, v = (scroll_y_ + y) / before;
    fit_ = false;
    level_ = std::clamp(level, kLowestLevel, kHighestLevel);
    Resize();
    const double after = Scale();
    ScrollTo(static_cast<int>(std::lround(u * after - x)), static_cast<int>(std::lround(v * after - y)));
}

// Searches from the far end for the first power of two beyond the present scale, which need not be
// one itself when fitted. From 0.3, up gives 1/2 and down gives 1/4. The small margin keeps a
// scale equal to a power of two, but for rounding, from being chosen again.
void Viewport::Step(int direction, int x, int y)
{
    const double scale = Scale();
    int level = direction > 0 ? kLowestLevel : kHighestLevel;
    if (direction > 0) {
        while (level < kHighestLevel && std::ldexp(1.0, level) <= scale * (1 + 1e-9)) ++level;
    } else {
        while (level > kLowestLevel && std::ldexp(1.0, level) >= scale * (1 - 1e-9)) --level;
    }
    SetLevel(level, x, y);
}

int Viewport::GetPercent() const
{
    // Rounded down, so that no fitted scale below 1 reads 100%.
    if (fit_) return static_cast<int>(std::int64_t{width_} * 100 / columns_);
    // The shift drops the fraction: level -3 gives 12 for 12.5%, and level 4 gives 1600.
    return level_ >= 0 ? 100 << level_ : 100 >> -level_;
}

void Viewport::ScrollTo(int x, int y)
{
    // The inner max keeps the upper bound from going negative when the picture is smaller than the
    // view, so the scroll is then 0.
    scroll_x_ = std::clamp(x, 0, std::max(width_ - view_width_, 0));
    scroll_y_ = std::clamp(y, 0, std::max(height_ - view_height_, 0));
}

bool Viewport::ImagePoint(int x, int y, int& column, int& row) const
{
    const std::int64_t px = static_cast<std::int64_t>(scroll_x_) + x, py = static_cast<std::int64_t>(scroll_y_) + y;
    // Also turns away every point of an empty picture before the divisions by its size below;
    // column and row are then left as they were.
    if (x < 0 || y < 0 || px >= width_ || py >= height_) return false;
    // The image pixel under the middle of the screen pixel.
    column =
        static_cast<int>(std::min<std::int64_t>(columns_ - 1, (2 * px + 1) * columns_ / (2 * std::int64_t{width_})));
    row = static_cast<int>(std::min<std::int64_t>(rows_ - 1, (2 * py + 1) * rows_ / (2 * std::int64_t{height_})));
    return true;
}

// Neighbouring cells share a boundary, so none overlap or leave a gap. Fitting 1000 columns into
// 300, points 0 to 3 begin at 0, 3, 6 and 10, giving cells of 3, 3 and 4. The products are 64-bit
// because position times size can exceed an int.
int Viewport::Source(int p, int image, int picture) const
{
    // Fitted, the cells share the image out evenly; at a power of two each
    // is 2^-level pixels a side.
    if (fit_) return static_cast<int>(static_cast<std::int64_t>(p) * image / picture);
    // The cap matters when the image is smaller than one cell: 10 columns at level -4 end at 10,
    // not 16.
    return static_cast<int>(std::min<std::int64_t>(image, static_cast<std::int64_t>(p) << std::max(-level_, 0)));
}

// Sets only the picture's size; the scroll position may be out of range until the caller runs
// ScrollTo.
void Viewport::Resize()
{
    if (fit_) {
        // Clears the level so that GetFactor gives 1 for a fitted picture.
        level_ = 0;
        const std::int64_t c = columns_, r = rows_, w = view_width_, h = view_height_;
        if (c <= w && r <= h) {
            width_ = columns_;
            height_ = rows_;
        } else if (c * h >= r * w) {
            width_ = std::max(view_width_, 1);
            height_ = static_cast<int>(std::max<std::int64_t>(1, r * w / c));
        } else {
            height_ = std::max(view_height_, 1);
            width_ = static_cast<int>(std::max<std::int64_t>(1, c * h / r));
        }
        return;
    }
    if (level_ >= 0) {
        width_ = columns_ << level_;
        height_ = rows_ << level_;
    } else {
        // Whole cells only: the few last columns and rows that make no
        // whole one are left out, unless the image is smaller than a cell.
        width_ = std::max(1, columns_ >> -level_);
        height_ = std::max(1, rows_ >> -level_);
    }
}

}  // namespace vesk
