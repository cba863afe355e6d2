// CDIBitsConverter: image and window state, the window mapping of single
// samples, the lazily built window table, and the 24-bit bottom-up bitmap
// rows that ConvertToDIB writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/converter_probe.h"
#include "vesk/dicom/messages.h"
#include "vesk/image/dib_bits_converter.h"
#include "vesk/image/messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Written into destination buffers before a conversion; bytes that still hold
// it afterwards were not written. No case below maps a sample to this value.
constexpr std::uint8_t kMarker = 0xA5;

std::vector<std::string> TextsOf(const CResult& result)
{
    std::vector<std::string> texts;
    for (const CMessageText& message : result.GetMessages()) texts.emplace_back(message.GetText());
    return texts;
}

// The window mapping written out in exact 64-bit arithmetic, as the viewer
// documents it: a ramp from low to high, 0 below and 255 above (swapped by
// nega); a width of 0 or less puts low and high at 0 with entry 0 being 0.
std::uint8_t ReferenceWindow(std::int64_t center, std::int64_t width, bool nega, std::int64_t v)
{
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (width > 0) {
        low = center - width / 2;
        high = center + width / 2;
    }
    if (v < low) return nega ? 255 : 0;
    if (v > high) return nega ? 0 : 255;
    if (width <= 0) return 0;
    const std::int64_t q = (v - low) * 255 / width;
    return static_cast<std::uint8_t>(nega ? 255 - q : q);
}

TEST(DIBStateTest, FreshObjectHoldsNothing)
{
    CDIBitsConverter image;
    EXPECT_EQ(image.GetColumns(), 0);
    EXPECT_EQ(image.GetRows(), 0);
    EXPECT_EQ(image.GetBitsStored(), 0);
    EXPECT_EQ(image.GetWindowCenter(), 0);
    EXPECT_EQ(image.GetWindowWidth(), 0);
    EXPECT_FALSE(image.IsNega());
    EXPECT_FALSE(image.IsSigned());
    EXPECT_EQ(image.GetDIBSize(), 0);
    EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), 0);

    // Zero bits allocated is not a layout the conversion knows.
    std::uint8_t untouched = kMarker;
    const CResult result = image.ConvertToDIB(&untouched);
    EXPECT_EQ(result.GetCode(), CResult::kFailure);
    EXPECT_EQ(TextsOf(result), std::vector<std::string>{vesk::text::kUnsupportedBits});
    EXPECT_EQ(untouched, kMarker);

    // The constructed window is one of width 0: a threshold at 0.
    EXPECT_EQ(image.MapSample(-1), 0);
    EXPECT_EQ(image.MapSample(0), 0);
    EXPECT_EQ(image.MapSample(1), 255);
}

TEST(DIBStateTest, SizesInSixtyFourBits)
{
    struct Case {
        int columns, rows, allocate_bits, samples;
        std::int64_t pixel_bytes, dib_size;
    };
    const Case cases[] = {
        {3, 2, 16, 1, 12, 24},
        {3, 2, 12, 1, 6, 24},  // 12 bits take one byte
        {3, 2, 1, 1, 0, 24},   // 1 bit takes none
        {2, 2, 8, 3, 12, 16},
        {1, 1, 8, 1, 1, 4},
        {4, 7, 8, 1, 28, 84},   // 12-byte rows, no padding
        {5, 7, 8, 1, 35, 112},  // 15 bytes padded to 16
        {0, 9, 8, 1, 0, 0},
        // 65535^2 = 4294836225; rows of 196605 bytes pad to 196608.
        {65535, 65535, 16, 3, 25769017350, 12884705280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " " << c.allocate_bits << " bits, "
                                        << c.samples << " samples");
        EXPECT_EQ(CDIBitsConverter::PixelBytes(c.columns, c.rows, c.allocate_bits, c.samples), c.pixel_bytes);
        EXPECT_EQ(CDIBitsConverter::DIBSize(c.columns, c.rows), c.dib_size);
    }
    CDIBitsConverter image;
    const Bytes pixels(35);
    image.SetImage(pixels.data(), 5, 7, 8, 8, 1, false);
    EXPECT_EQ(image.GetDIBSize(), 112);
}

TEST(DIBStateTest, SetImageAndSetWindowAreIndependent)
{
    CDIBitsConverter image;
    const Bytes first(12);
    image.SetImage(first.data(), 3, 2, 16, 12, 1, true);
    EXPECT_EQ(image.GetColumns(), 3);
    EXPECT_EQ(image.GetRows(), 2);
    EXPECT_EQ(image.GetBitsStored(), 12);
    EXPECT_TRUE(image.IsSigned());
    EXPECT_EQ(image.GetDIBSize(), 24);

    struct Window {
        int center, width;
        bool nega;
    };
    for (const Window w : {Window{40, 400, true}, Window{-7, 0, false}, Window{INT_MIN, -5, true},
                           Window{INT_MAX, INT_MAX, false}, Window{40, 400, true}}) {
        image.SetWindow(w.center, w.width, w.nega);
        EXPECT_EQ(image.GetWindowCenter(), w.center);
        EXPECT_EQ(image.GetWindowWidth(), w.width);
        EXPECT_EQ(image.IsNega(), w.nega);
    }

    // A new image replaces the whole geometry and keeps the window.
    const Bytes second(35);
    image.SetImage(second.data(), 5, 7, 8, 8, 1, false);
    EXPECT_EQ(image.GetColumns(), 5);
    EXPECT_EQ(image.GetRows(), 7);
    EXPECT_EQ(image.GetBitsStored(), 8);
    EXPECT_FALSE(image.IsSigned());
    EXPECT_EQ(image.GetDIBSize(), 112);
    EXPECT_EQ(image.GetWindowCenter(), 40);
    EXPECT_EQ(image.GetWindowWidth(), 400);
    EXPECT_TRUE(image.IsNega());
}

TEST(DIBStateTest, ImageKeepsItsOwnCopyOfThePixels)
{
    CDIBitsConverter image;
    image.SetWindow(127, 255, false);  // 0 to 254 map to themselves
    Bytes dib(8, kMarker);
    {
        auto source = std::make_unique<Bytes>(Bytes{10, 20});
        image.SetImage(source->data(), 2, 1, 8, 8, 1, false);
        std::fill(source->begin(), source->end(), 0xEE);
    }
    ASSERT_TRUE(image.ConvertToDIB(dib.data()).IsSuccess());
    EXPECT_EQ(dib, (Bytes{10, 10, 10, 20, 20, 20, kMarker, kMarker}));
}

TEST(MapSampleTest, WindowRampByHand)
{
    struct Case {
        int center, width;
        bool nega;
        std::int32_t sample;
        std::uint8_t expected;
    };
    const Case cases[] = {
        // low 0, high 256; q = v * 255 / 256.
        {128, 256, false, -32768, 0},
        {128, 256, false, -1, 0},
        {128, 256, false, 0, 0},
        {128, 256, false, 1, 0},
        {128, 256, false, 128, 127},
        {128, 256, false, 255, 254},
        {128, 256, false, 256, 255},
        {128, 256, false, 257, 255},
        {128, 256, false, 65535, 255},
        {128, 256, true, -1, 255},
        {128, 256, true, 0, 255},
        {128, 256, true, 1, 255},
        {128, 256, true, 128, 128},
        {128, 256, true, 255, 1},
        {128, 256, true, 256, 0},
        {128, 256, true, 40000, 0},
        // Width 1: low = high = 100, the one entry used is 0.
        {100, 1, false, 99, 0},
        {100, 1, false, 100, 0},
        {100, 1, false, 101, 255},
        {100, 1, true, 99, 255},
        {100, 1, true, 100, 255},
        {100, 1, true, 101, 0},
        // Width 3: low 99, high 101; 255 / 3 = 85 a step.
        {100, 3, false, 98, 0},
        {100, 3, false, 99, 0},
        {100, 3, false, 100, 85},
        {100, 3, false, 101, 170},
        {100, 3, false, 102, 255},
        // Width 2 around 0: low -1, high 1.
        {0, 2, false, -2, 0},
        {0, 2, false, -1, 0},
        {0, 2, false, 0, 127},
        {0, 2, false, 1, 255},
        // Width 0 or less: a threshold at 0, the centre plays no part.
        {500, 0, false, 500, 255},
        {500, 0, false, 1, 255},
        {500, 0, false, 0, 0},
        {500, 0, false, -1, 0},
        {500, -3, false, 500, 255},
        {500, -3, false, -1, 0},
        {500, INT_MIN, false, 0, 0},
        {500, 0, true, -1, 255},
        {500, 0, true, 0, 0},
        {500, 0, true, 500, 0},
        // Width INT_MAX: half 1073741823, so 0 sits at 1073741823 * 255 / 2147483647 = 127.49...
        {0, INT_MAX, false, 0, 127},
        {0, INT_MAX, true, 0, 128},
        // Windows whose bounds lie beyond the 32-bit range.
        {INT_MAX, INT_MAX, false, 65535, 0},
        {INT_MAX, INT_MAX, true, 65535, 255},
        {INT_MIN, 256, false, -32768, 255},
        {INT_MIN, 256, true, -32768, 0},
        {INT_MIN, INT_MAX, false, INT_MIN, 127},  // low INT_MIN - 1073741823
    };
    for (const Case& c : cases) {
        CDIBitsConverter image;
        image.SetWindow(c.center, c.width, c.nega);
        EXPECT_EQ(image.MapSample(c.sample), c.expected)
            << "centre " << c.center << ", width " << c.width << (c.nega ? ", nega" : "") << ", sample " << c.sample;
    }
}

// Every sample value a supported layout can hold, and a few beyond, against
// the 64-bit formula, for windows at the edges of the table arithmetic
// (8421504 * 255 is the last product that fits 31 bits) and of the 32-bit range.
TEST(MapSampleTest, MatchesExactArithmeticForEveryWindow)
{
    const int widths[] = {1, 2, 3, 255, 256, 8421504, 8421505, INT_MAX - 1, INT_MAX, 0, -1, INT_MIN};
    const int centers[] = {0, 128, -1000, 40000, -32768, 65535, INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
    const std::int32_t beyond[] = {INT_MIN, -32769, 65536, 1 << 24, INT_MAX};
    CDIBitsConverter image;
    for (const int width : widths) {
        for (const int center : centers) {
            for (const bool nega : {false, true}) {
                image.SetWindow(center, width, nega);
                int mismatches = 0;
                std::int32_t first = 0;
                auto check = [&](std::int32_t v) {
                    if (image.MapSample(v) != ReferenceWindow(center, width, nega, v) && mismatches++ == 0) first = v;
                };
                for (std::int32_t v = -32768; v <= 65535; ++v) check(v);
                for (const std::int32_t v : beyond) check(v);
                EXPECT_EQ(mismatches, 0) << "centre " << center << ", width " << width << (nega ? ", nega" : "")
                                         << ": first at sample " << first << " gives " << int(image.MapSample(first))
                                         << ", expected " << int(ReferenceWindow(center, width, nega, first));
            }
        }
    }
}

TEST(WindowTableTest, BuiltOncePerChangedWindow)
{
    CDIBitsConverter image;
    const Bytes pixels{10, 20};
    image.SetImage(pixels.data(), 2, 1, 8, 8, 1, false);
    Bytes dib(static_cast<std::size_t>(image.GetDIBSize()), kMarker);
    auto convert = [&] {
        EXPECT_TRUE(image.ConvertToDIB(dib.data()).IsSuccess());
        return Bytes{dib[0], dib[3]};
    };

    image.SetWindow(127, 255, false);  // identity on 0..254
    EXPECT_EQ(convert(), (Bytes{10, 20}));
    EXPECT_EQ(convert(), (Bytes{10, 20}));
    EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), 1);

    image.SetWindow(127, 255, false);  // the same values again
    EXPECT_EQ(convert(), (Bytes{10, 20}));
    EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), 1);

    struct Step {
        int center, width;
        bool nega;
        Bytes expected;
    };
    const Step steps[] = {
        {137, 255, false, {0, 10}},    // centre: low 10
        {137, 255, true, {255, 245}},  // inversion
        {137, 20, true, {255, 255}},   // width: low 127, 10 and 20 below
        {20, 20, true, {255, 128}},    // low 10, high 30: 20 -> 255 - 10 * 255 / 20
    };
    int builds = 1;
    for (const Step& s : steps) {
        image.SetWindow(s.center, s.width, s.nega);
        EXPECT_EQ(convert(), s.expected) << s.center << "/" << s.width;
        EXPECT_EQ(convert(), s.expected) << s.center << "/" << s.width;
        EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), ++builds) << s.center << "/" << s.width;
    }

    // Changed and changed back before anything is mapped: still current.
    image.SetWindow(0, 0, false);
    image.SetWindow(20, 20, true);
    EXPECT_EQ(convert(), (Bytes{255, 128}));
    EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), builds);

    // A single mapped sample builds the table; the conversion then reuses it.
    image.SetWindow(127, 255, false);
    EXPECT_EQ(image.MapSample(20), 20);
    EXPECT_EQ(image.MapSample(30), 30);
    EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), builds + 1);
    EXPECT_EQ(convert(), (Bytes{10, 20}));
    EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), builds + 1);
}

TEST(WindowTableTest, EmptyImageConvertsWithoutBuilding)
{
    for (const auto& size : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
        CDIBitsConverter image;
        image.SetImage(nullptr, size.first, size.second, 8, 8, 1, false);
        image.SetWindow(127, 255, false);
        EXPECT_EQ(image.GetDIBSize(), 0);
        std::uint8_t untouched = kMarker;
        const CResult result = image.ConvertToDIB(&untouched);
        EXPECT_TRUE(result.IsSuccess());
        EXPECT_TRUE(result.GetMessages().empty());
        EXPECT_EQ(untouched, kMarker);
        EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), 0) << size.first << "x" << size.second;
    }
}

// The sources are heap blocks of exactly the image's byte count, so that
// AddressSanitizer reports a copy that reads further.
TEST(ConvertToDIBTest, UnsupportedLayoutsAreRefusedUntouched)
{
    struct Case {
        int allocate_bits, samples;
        std::size_t bytes;  // of a 2x2 image
        const char* message;
    };
    const Case cases[] = {
        {12, 1, 4, vesk::text::kUnsupportedBits},   // 12 bits take one byte
        {1, 3, 0, vesk::text::kUnsupportedBits},    // 1 bit takes none
        {32, 2, 32, vesk::text::kUnsupportedBits},  // both unsupported: bits come first
        {0, 1, 0, vesk::text::kUnsupportedBits},     {8, 2, 8, vesk::text::kUnsupportedSamples},
        {8, 4, 16, vesk::text::kUnsupportedSamples}, {16, 0, 0, vesk::text::kUnsupportedSamples},
        {16, 3, 24, vesk::text::kUnsupportedRgb16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allocate_bits << " bits, " << c.samples << " samples");
        const std::unique_ptr<std::uint8_t[]> source(new std::uint8_t[c.bytes]());
        CDIBitsConverter image;
        image.SetImage(source.get(), 2, 2, c.allocate_bits, 8, c.samples, false);
        image.SetWindow(127, 255, false);
        Bytes dib(static_cast<std::size_t>(image.GetDIBSize()), kMarker);
        const CResult result = image.ConvertToDIB(dib.data());
        EXPECT_TRUE(result.IsError());
        EXPECT_EQ(result.GetCode(), CResult::kFailure);
        EXPECT_EQ(TextsOf(result), std::vector<std::string>{c.message});
        EXPECT_EQ(dib, Bytes(16, kMarker));
        EXPECT_EQ(vesk::detail::ConverterProbe::TableBuilds(image), 0);
    }
}

// One case spelled out byte for byte: rows bottom up, three bytes per pixel,
// the three padding bytes of each 12-byte row left alone.
TEST(ConvertToDIBTest, ThreeByTwoGreyByteForByte)
{
    CDIBitsConverter image;
    const Bytes pixels{10, 20, 30, 40, 50, 60};
    image.SetImage(pixels.data(), 3, 2, 8, 8, 1, false);
    image.SetWindow(127, 255, false);  // 0..254 map to themselves
    ASSERT_EQ(image.GetDIBSize(), 24);
    Bytes dib(24, kMarker);
    const CResult result = image.ConvertToDIB(dib.data());
    EXPECT_TRUE(result.IsSuccess());
    EXPECT_TRUE(result.GetMessages().empty());
    const std::uint8_t M = kMarker;
    EXPECT_EQ(dib, (Bytes{40, 40, 40, 50, 50, 50, 60, 60, 60, M, M, M, 10, 10, 10, 20, 20, 20, 30, 30, 30, M, M, M}));
}

struct LayoutCase {
    const char* name;
    int columns, rows, allocate_bits, bits_stored, samples;
    bool is_signed;
    int center, width;
    bool nega;
    Bytes source;
    int stride;  // bitmap row bytes, worked out by hand
    // Blue, green, red of every pixel in source order, top row first.
    std::vector<std::uint8_t> bgr;
};

Bytes Grey(std::initializer_list<std::uint8_t> values)
{
    Bytes bgr;
    for (const std::uint8_t v : values) bgr.insert(bgr.end(), 3, v);
    return bgr;
}

Bytes Words(std::initializer_list<std::uint16_t> values)
{
    Bytes bytes;
    for (const std::uint16_t v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return bytes;
}

// The expected bitmap: the marker everywhere, then each source row i placed
// at bitmap row rows - 1 - i.
Bytes ExpectedBitmap(const LayoutCase& c)
{
    Bytes dib(static_cast<std::size_t>(c.stride) * c.rows, kMarker);
    for (int i = 0; i < c.rows; ++i) {
        for (int j = 0; j < c.columns; ++j) {
            for (int k = 0; k < 3; ++k) {
                dib[static_cast<std::size_t>((c.rows - 1 - i) * c.stride + 3 * j + k)] =
                    c.bgr[static_cast<std::size_t>(3 * (i * c.columns + j) + k)];
            }
        }
    }
    return dib;
}

TEST(ConvertToDIBTest, LayoutsByteOrderStridesAndRowOrder)
{
    const LayoutCase cases[] = {
        // Window 127/255: low 0, high 254, q = v; 255 lies above.
        {"grey8 unsigned, 3x2, stride 12 with padding",
         3,
         2,
         8,
         8,
         1,
         false,
         127,
         255,
         false,
         {0, 1, 254, 255, 128, 7},
         12,
         Grey({0, 1, 254, 255, 128, 7})},
        {"grey8 unsigned inverted",
         3,
         2,
         8,
         8,
         1,
         false,
         127,
         255,
         true,
         {0, 1, 254, 255, 128, 7},
         12,
         Grey({255, 254, 1, 0, 127, 248})},
        {"grey8, 1x3, stride 4", 1, 3, 8, 8, 1, false, 127, 255, false, {10, 20, 30}, 4, Grey({10, 20, 30})},
        {"grey8, 7x2, stride 24 with padding",
         7,
         2,
         8,
         8,
         1,
         false,
         127,
         255,
         false,
         {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17},
         24,
         Grey({1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17})},
        {"grey8, 8x1, no padding",
         8,
         1,
         8,
         8,
         1,
         false,
         127,
         255,
         false,
         {21, 22, 23, 24, 25, 26, 27, 28},
         24,
         Grey({21, 22, 23, 24, 25, 26, 27, 28})},
        // Window -1/255: low -128, high 126, q = v + 128.
        {"grey8 signed, 4x1, no padding",
         4,
         1,
         8,
         8,
         1,
         true,
         -1,
         255,
         false,
         {0x80, 0xFF, 0x00, 0x7F},
         12,
         Grey({0, 127, 128, 255})},
        {"grey8 unsigned, same bytes",
         4,
         1,
         8,
         8,
         1,
         false,
         -1,
         255,
         false,
         {0x80, 0xFF, 0x00, 0x7F},
         12,
         Grey({255, 255, 128, 255})},
        // Window 1127/255: low 1000, high 1254, q = v - 1000. Words 1000, 1029,
        // 1254 and 0x1405 (5125: bits above bits stored are not masked off).
        {"grey16 unsigned little endian, 2x2, stride 8",
         2,
         2,
         16,
         12,
         1,
         false,
         1127,
         255,
         false,
         {0xE8, 0x03, 0x05, 0x04, 0xE6, 0x04, 0x05, 0x14},
         8,
         Grey({0, 29, 254, 255})},
        {"grey16 unsigned, 9x2, stride 28", 9, 2, 16, 16, 1, false, 1127, 255, false,
         Words({1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107,
                1108}),
         28, Grey({0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 101, 102, 103, 104, 105, 106, 107, 108})},
        // Window 27/255: low -100, high 154, q = v + 100. Words -100, -1, 0, 154, -32768.
        {"grey16 signed, 5x1, stride 16",
         5,
         1,
         16,
         16,
         1,
         true,
         27,
         255,
         false,
         {0x9C, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x9A, 0x00, 0x00, 0x80},
         16,
         Grey({0, 99, 100, 254, 0})},
        {"grey16 unsigned, same bytes",
         5,
         1,
         16,
         16,
         1,
         false,
         27,
         255,
         false,
         {0x9C, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x9A, 0x00, 0x00, 0x80},
         16,
         Grey({255, 255, 100, 254, 255})},
        // Window 128/256: q = v * 255 / 256. Red 200, green 100, blue 50 -> 49, 99, 199 stored blue first.
        {"rgb8, 2x1, stride 8",
         2,
         1,
         8,
         8,
         3,
         false,
         128,
         256,
         false,
         {200, 100, 50, 0, 255, 128},
         8,
         {49, 99, 199, 127, 254, 0}},
        {"rgb8 ignores the sign",
         2,
         1,
         8,
         8,
         3,
         true,
         128,
         256,
         false,
         {200, 100, 50, 0, 255, 128},
         8,
         {49, 99, 199, 127, 254, 0}},
        {"rgb8 inverted, 1x2, stride 4",
         1,
         2,
         8,
         8,
         3,
         false,
         127,
         255,
         true,
         {1, 2, 3, 250, 0, 255},
         4,
         {252, 253, 254, 0, 255, 5}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly sized blocks: AddressSanitizer sees any access beyond them.
        CDIBitsConverter image;
        image.SetImage(Bytes(c.source).data(), c.columns, c.rows, c.allocate_bits, c.bits_stored, c.samples,
                       c.is_signed);
        image.SetWindow(c.center, c.width, c.nega);
        ASSERT_EQ(image.GetDIBSize(), c.stride * c.rows);
        Bytes dib(static_cast<std::size_t>(image.GetDIBSize()), kMarker);
        const CResult result = image.ConvertToDIB(dib.data());
        EXPECT_TRUE(result.IsSuccess());
        EXPECT_TRUE(result.GetMessages().empty());
        EXPECT_EQ(dib, ExpectedBitmap(c));
    }
}

}  // namespace

// A band of rows lands where the whole conversion puts it, and nothing
// else is written; in every layout the conversion takes.
TEST(DIBBandTest, BandsMatchTheWholeConversion)
{
    struct Layout {
        int allocate_bits, samples;
        bool is_signed;
    };
    const Layout layouts[] = {{8, 1, false}, {8, 1, true}, {16, 1, false}, {16, 1, true}, {8, 3, false}};
    const int columns = 5, rows = 7;
    for (const Layout& l : layouts) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(columns * rows * l.samples * l.allocate_bits / 8));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
        CDIBitsConverter image;
        image.SetImage(pixels.data(), columns, rows, l.allocate_bits, l.allocate_bits, l.samples, l.is_signed);
        image.SetWindow(100, 180, false);
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(image.GetDIBSize()), 0xAB);
        ASSERT_TRUE(image.ConvertToDIB(whole.data()).IsSuccess());
        const std::size_t stride = whole.size() / rows;
        for (const auto& [first, count] : {std::pair{0, 7}, std::pair{2, 3}, std::pair{6, 1}, std::pair{5, 9}}) {
            std::vector<std::uint8_t> band(whole.size(), 0xAB);
            ASSERT_TRUE(image.ConvertRowsToDIB(band.data(), first, count).IsSuccess());
            for (int row = 0; row < rows; ++row) {
                const std::size_t at = static_cast<std::size_t>(rows - 1 - row) * stride;
                const bool inside = row >= first && row < first + count;
                for (std::size_t b = 0; b < static_cast<std::size_t>(columns) * 3; ++b) {
                    ASSERT_EQ(band[at + b], inside ? whole[at + b] : 0xAB)
                        << l.allocate_bits << "-bit, " << l.samples << " samples, band " << first << "+" << count
                        << ", row " << row;
                }
            }
        }
    }
}

// A picture large enough to be split among threads: every pixel is the
// window's value of its own sample wherever the bands part, and the row
// padding stays untouched.
TEST(DIBBandTest, LargeImagesOnThreadsMapEverySample)
{
    struct Layout {
        int allocate_bits, samples;
    };
    const int columns = 701, rows = 800;  // 701 pixels leave a byte of padding
    for (const Layout& l : {Layout{16, 1}, Layout{8, 3}}) {
        const std::size_t bytes = static_cast<std::size_t>(l.allocate_bits / 8) * columns * rows * l.samples;
        std::vector<std::uint8_t> pixels(bytes);
        for (std::size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
        CDIBitsConverter image;
        image.SetImage(pixels.data(), columns, rows, l.allocate_bits, 12, l.samples, false);
        image.SetWindow(l.allocate_bits == 16 ? 1800 : 120, l.allocate_bits == 16 ? 3000 : 200, true);
        Bytes dib(static_cast<std::size_t>(image.GetDIBSize()), kMarker);
        ASSERT_TRUE(image.ConvertToDIB(dib.data()).IsSuccess());
        const std::size_t stride = dib.size() / rows;
        for (int row = 0; row < rows; ++row) {
            const std::uint8_t* out = dib.data() + static_cast<std::size_t>(rows - 1 - row) * stride;
            for (int column = 0; column < columns; ++column) {
                for (int s = 0; s < 3; ++s) {
                    // Colour is stored red first and written blue first.
                    const int sample = l.samples == 3 ? 2 - s : 0;
                    ASSERT_EQ(out[3 * column + s], image.MapSample(image.GetSample(column, row, sample)))
                        << l.samples << " samples, pixel " << column << "," << row;
                }
            }
            ASSERT_EQ(out[stride - 1], kMarker) << "padding of row " << row;
        }
    }
}
