// Where the view shows the image: the scale (fitted into the view, or a
// power of two from 1/16 to 16) and the part of the scaled picture at the
// view's top-left corner.
#pragma once

#include <cstdint>

namespace vesk {

class Viewport {
public:
    static constexpr int kLowestLevel = -4;  // 1/16
    static constexpr int kHighestLevel = 4;  // 16

    // A new image, shown 1:1 from its top-left corner.
    void SetImage(int columns, int rows);
    // The view's inside; a fitted picture is fitted again.
    void SetView(int width, int height);

    // The whole image in the view: the largest scale up to 1 at which it
    // fits, from its top-left corner.
    void Fit();
    // Scale 2^level; the image point under view point (x, y) stays there
    // (or, where the picture does not reach that point, the one under the
    // middle of the part of the view it covers).
    void SetLevel(int level, int x, int y);
    // The next power of two above (direction > 0) or below the scale.
    void Step(int direction, int x, int y);

    int GetColumns() const { return columns_; }
    int GetRows() const { return rows_; }
    bool IsFit() const { return fit_; }
    bool IsOneToOne() const { return width_ == columns_ && height_ == rows_; }
    // The scale in percent, rounded down.
    int GetPercent() const;
    // The scaled picture.
    int GetPictureWidth() const { return width_; }
    int GetPictureHeight() const { return height_; }
    // Picture point at the view's top-left corner; 0 where the picture
    // fits.
    int GetScrollX() const { return scroll_x_; }
    int GetScrollY() const { return scroll_y_; }
    int GetViewWidth() const { return view_width_; }
    int GetViewHeight() const { return view_height_; }
    // Clamped so that no more than the picture's end shows.
    void ScrollTo(int x, int y);

    // The image pixel under view point (x, y), or false off the picture.
    bool ImagePoint(int x, int y, int& column, int& row) const;
    // Below 1:1, where the image pixels of picture column (row) p begin:
    // picture pixel p is the mean of columns [SourceColumn(p),
    // SourceColumn(p + 1)).
    int SourceColumn(int p) const { return Source(p, columns_, width_); }
    int SourceRow(int p) const { return Source(p, rows_, height_); }
    // Above 1:1, the side of the square each image pixel is.
    int GetFactor() const { return level_ > 0 ? 1 << level_ : 1; }

private:
    int Source(int p, int image, int picture) const;
    void Resize();
    double Scale() const;

    int columns_ = 0, rows_ = 0;
    int view_width_ = 0, view_height_ = 0;
    bool fit_ = false;
    int level_ = 0;
    int width_ = 0, height_ = 0;
    int scroll_x_ = 0, scroll_y_ = 0;
};

}  // namespace vesk
