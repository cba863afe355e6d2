// Where the view shows the image, how it scales the visible part, and the
// status bar's pixel readout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vesk/image/dib_bits_converter.h"
#include "vesk/image/pixel_source.h"
#include "viewer/picture_part.h"
#include "viewer/pixel_readout.h"
#include "viewer/viewport.h"

namespace {

vesk::Viewport Shown(int columns, int rows, int width, int height)
{
    vesk::Viewport v;
    v.SetImage(columns, rows);
    v.SetView(width, height);
    return v;
}

TEST(ViewportTest, FitIsTheLargestScaleUpToOneThatFits)
{
    struct Case {
        int columns, rows, width, height, fitted_width, fitted_height;
    };
    const Case cases[] = {
        {601, 499, 416, 326, 392, 326},     // the height limits
        {4096, 4096, 1024, 768, 768, 768},  // square into a wide view
        {1000, 10, 100, 100, 100, 1},       // the width limits
        {100, 50, 400, 300, 100, 50},       // smaller than the view: 1:1
        {3, 3000, 50, 50, 1, 50},           // never below a pixel
    };
    for (const Case& c : cases) {
        vesk::Viewport v = Shown(c.columns, c.rows, c.width, c.height);
        v.Fit();
        EXPECT_EQ(v.GetPictureWidth(), c.fitted_width) << c.columns << "x" << c.rows;
        EXPECT_EQ(v.GetPictureHeight(), c.fitted_height) << c.columns << "x" << c.rows;
        EXPECT_EQ(v.GetScrollX(), 0);
        EXPECT_EQ(v.GetScrollY(), 0);
    }
}

TEST(ViewportTest, FittedPictureFollowsTheView)
{
    vesk::Viewport v = Shown(800, 400, 400, 400);
    v.Fit();
    EXPECT_EQ(v.GetPictureWidth(), 400);
    v.SetView(200, 400);
    EXPECT_EQ(v.GetPictureWidth(), 200);
    EXPECT_EQ(v.GetPercent(), 25);
}

TEST(ViewportTest, StepsArePowersOfTwoFromOneSixteenthToSixteen)
{
    vesk::Viewport v = Shown(640, 480, 100, 100);
    for (int percent : {200, 400, 800, 1600, 1600}) {
        v.Step(1, 0, 0);
        EXPECT_EQ(v.GetPercent(), percent);
    }
    v.SetLevel(0, 0, 0);
    EXPECT_TRUE(v.IsOneToOne());
    for (int percent : {50, 25, 12, 6, 6}) {
        v.Step(-1, 0, 0);
        EXPECT_EQ(v.GetPercent(), percent);
    }
    EXPECT_EQ(v.GetPictureWidth(), 40);
    // From a fitted scale the next power of two up and down.
    v.Fit();
    EXPECT_EQ(v.GetPercent(), 15);
    v.Step(1, 0, 0);
    EXPECT_EQ(v.GetPercent(), 25);
    v.Fit();
    v.Step(-1, 0, 0);
    EXPECT_EQ(v.GetPercent(), 12);
}

TEST(ViewportTest, ZoomKeepsTheImagePointUnderTheAnchor)
{
    vesk::Viewport v = Shown(601, 499, 416, 326);
    v.SetLevel(1, 100, 80);
    EXPECT_EQ(v.GetScrollX(), 100);
    EXPECT_EQ(v.GetScrollY(), 80);
    int column = -1, row = -1;
    ASSERT_TRUE(v.ImagePoint(100, 80, column, row));
    EXPECT_EQ(column, 100);
    EXPECT_EQ(row, 80);
    v.SetLevel(0, 100, 80);
    EXPECT_EQ(v.GetScrollX(), 0);
    EXPECT_EQ(v.GetScrollY(), 0);
}

TEST(ViewportTest, ScrollingStopsAtThePicturesEnds)
{
    vesk::Viewport v = Shown(601, 499, 416, 326);
    v.ScrollTo(1000, -5);
    EXPECT_EQ(v.GetScrollX(), 601 - 416);
    EXPECT_EQ(v.GetScrollY(), 0);
    v.SetImage(100, 100);  // a new image starts at its top-left corner
    EXPECT_EQ(v.GetScrollX(), 0);
}

TEST(ViewportTest, ImagePointsBelowAndAboveOneToOne)
{
    vesk::Viewport v = Shown(64, 48, 100, 100);
    int column = -1, row = -1;
    v.SetLevel(-2, 0, 0);
    EXPECT_EQ(v.SourceColumn(3), 12);
    ASSERT_TRUE(v.ImagePoint(3, 2, column, row));
    // Cell 3 covers columns 12 to 15; at its middle is column 14.
    EXPECT_EQ(column, 14);
    EXPECT_EQ(row, 10);
    EXPECT_FALSE(v.ImagePoint(16, 0, column, row));  // beside the picture
    v.SetLevel(2, 0, 0);
    ASSERT_TRUE(v.ImagePoint(7, 8, column, row));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
}

// An 8-bit colour image of columns x rows whose pixel (x, y) is
// (x + 10 * y, y, x) as red, green, blue, shown with a window that keeps
// every value as it is.
CDIBitsConverter ColourImage(int columns, int rows)
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            rgb.push_back(static_cast<std::uint8_t>(x + 10 * y));
            rgb.push_back(static_cast<std::uint8_t>(y));
            rgb.push_back(static_cast<std::uint8_t>(x));
        }
    }
    CDIBitsConverter image;
    image.SetImage(rgb.data(), columns, rows, 8, 8, 3, false);
    image.SetWindow(127, 255, false);
    return image;
}

vesk::WindowedRows RowsOf(CDIBitsConverter& image)
{
    vesk::WindowedRows rows;
    EXPECT_FALSE(image.GetWindowedRows(rows).IsError());
    return rows;
}

// Blue, green and red of picture point (x, y) of a bottom-up bitmap.
const std::uint8_t* Pixel(const std::vector<std::uint8_t>& bits, int width, int height, int x, int y)
{
    return bits.data() + static_cast<std::size_t>(height - 1 - y) * vesk::BitmapStride(width) + 3 * x;
}

TEST(PicturePartTest, EnlargedPixelsAreSquares)
{
    CDIBitsConverter image = ColourImage(5, 3);
    vesk::Viewport v = Shown(5, 3, 7, 5);
    v.SetLevel(1, 0, 0);
    v.ScrollTo(3, 1);
    std::vector<std::uint8_t> part(vesk::BitmapStride(7) * 5);
    vesk::DrawPicturePart(RowsOf(image), v, 3, 1, 7, 5, part.data());
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t* p = Pixel(part, 7, 5, x, y);
            EXPECT_EQ(p[0], (x + 3) / 2) << x << "," << y;
            EXPECT_EQ(p[1], (y + 1) / 2) << x << "," << y;
        }
    }
}

TEST(PicturePartTest, ReducedPixelsAreTheMeansOfTheirCells)
{
    CDIBitsConverter image = ColourImage(9, 6);  // a last column that makes no whole cell
    vesk::Viewport v = Shown(9, 6, 100, 100);
    v.SetLevel(-1, 0, 0);
    ASSERT_EQ(v.GetPictureWidth(), 4);
    ASSERT_EQ(v.GetPictureHeight(), 3);
    // The part from picture point (1, 1) on: cells of 2 x 2 image pixels.
    std::vector<std::uint8_t> part(vesk::BitmapStride(3) * 2);
    vesk::DrawPicturePart(RowsOf(image), v, 1, 1, 3, 2, part.data());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const int x0 = 2 * (x + 1), y0 = 2 * (y + 1);
            const std::uint8_t* p = Pixel(part, 3, 2, x, y);
            // The mean of x0 and x0 + 1 is x0 + 0.5, rounded up.
            EXPECT_EQ(p[0], x0 + 1) << x << "," << y;
            EXPECT_EQ(p[1], y0 + 1) << x << "," << y;
            EXPECT_EQ(p[2], (4 * (x0 + 10 * y0) + 22 + 2) / 4) << x << "," << y;
        }
    }
}

// A fitted grey picture large enough to be drawn by several threads: every
// pixel the mean of its cell under the window, whichever thread drew it,
// in all three bytes.
TEST(PicturePartTest, FittedGreyPictureIsTheWindowedMeanOfEachCell)
{
    constexpr int kColumns = 1200, kRows = 1000;
    std::vector<std::uint8_t> words;
    const auto sample = [](int x, int y) { return (x * 7 + y * 13) % 4096; };
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            words.push_back(static_cast<std::uint8_t>(sample(x, y)));
            words.push_back(static_cast<std::uint8_t>(sample(x, y) >> 8));
        }
    }
    CDIBitsConverter image;
    image.SetImage(words.data(), kColumns, kRows, 16, 12, 1, false);
    image.SetWindow(2048, 1024, true);
    vesk::Viewport v = Shown(kColumns, kRows, 333, 500);
    v.Fit();
    const int width = v.GetPictureWidth(), height = v.GetPictureHeight();
    ASSERT_EQ(width, 333);
    std::vector<std::uint8_t> part(vesk::BitmapStride(width) * static_cast<std::size_t>(height));
    vesk::DrawPicturePart(RowsOf(image), v, 0, 0, width, height, part.data());
    for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; ++x) {
            int sum = 0, n = 0;
            for (int r = y * kRows / height; r < (y + 1) * kRows / height; ++r) {
                for (int c = x * kColumns / width; c < (x + 1) * kColumns / width; ++c, ++n)
                    sum += image.MapSample(sample(c, r));
            }
            const std::uint8_t* p = Pixel(part, width, height, x, y);
            ASSERT_EQ(p[0], (sum + n / 2) / n) << x << "," << y;
            ASSERT_EQ(p[1], p[0]);
            ASSERT_EQ(p[2], p[0]);
        }
    }
}

TEST(PixelReadoutTest, PlaceSamplesAndModalityValue)
{
    struct Case {
        std::vector<std::int32_t> samples;
        double slope, intercept;
        bool rescaled;
        const char* modality;
        const char* text;
    };
    const Case cases[] = {
        {{1043}, 1, 0, false, "CT", "x 12  y 7  \x92l 1043"},
        {{1003}, 1, -1024, true, "CT", "x 12  y 7  \x92l 1003 = -21 HU"},
        {{7}, 0.5, 0, true, "MR", "x 12  y 7  \x92l 7 = 3.5"},
        {{-3}, 2, 6, true, "CT", "x 12  y 7  \x92l -3 = 0 HU"},
        {{255, 0, 128}, 1, -1024, true, "OT", "x 12  y 7  \x92l 255 0 128"},
    };
    for (const Case& c : cases) {
        vesk::ImageDescription d;
        if (c.rescaled) {
            d.rescale_slope = c.slope;
            d.rescale_intercept = c.intercept;
        }
        d.modality = c.modality;
        EXPECT_EQ(vesk::PixelReadout(12, 7, c.samples.data(), static_cast<int>(c.samples.size()), d), c.text);
    }
}

}  // namespace
