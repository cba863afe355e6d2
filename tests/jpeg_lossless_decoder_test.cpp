// JPEG lossless frames: dcmcjpeg's encodings of pydicom's and generated
// images with every predictor and point transform; frames with restart
// intervals, a scan per colour or for two, odd precisions or codes of other
// lengths written here, which dcmcjpeg cannot write, each checked with
// dcmdjpeg as well; pydicom's gdcm file against gdcmconv --raw; and damaged
// frames refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/frame_files.h"
#include "tests/generated_image.h"
#include "tests/jpeg_bit_writer.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/image/jpeg_lossless_decoder.h"
#include "vesk/image/messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using vesk::test::Generate;
using vesk::test::HaveTool;
using vesk::test::Image;
using vesk::test::kPydicomFiles;
using vesk::test::ReadFirstFrame;
using vesk::test::WriteImageFile;

bool HavePydicomFiles()
{
    CDicomFile probe;
    return probe.Load((std::string(kPydicomFiles) + "MR_small.dcm").c_str()).IsSuccess();
}

// What a point transform leaves of the samples: their low bits cleared.
Bytes WithoutLowBits(const Image& image, int point_transform)
{
    Bytes out = image.samples;
    const unsigned keep = ~((1u << point_transform) - 1);
    for (std::size_t i = 0; i < image.Count(); ++i) {
        const unsigned v = image.Sample(i) & keep;
        if (image.layout.bits_allocated == 8) {
            out[i] = static_cast<std::uint8_t>(v);
        } else {
            out[2 * i] = static_cast<std::uint8_t>(v);
            out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    return out;
}

Bytes Decode(const Bytes& frame, const vesk::CFrameLayout& layout, CResult* result)
{
    Bytes samples(layout.SampleBytes(), 0xEE);
    *result = vesk::CJpegLosslessDecoder().Decode(frame.data(), frame.size(), layout, samples.data());
    return samples;
}

// A source: a pydicom file, or an image generated in that layout and precision.
struct Source {
    const char* file;
    vesk::CFrameLayout layout;
    int precision;
};

const Source kMr{"MR_small.dcm", {}, 0};
const Source kCt{"CT_small.dcm", {}, 0};
const Source kGrey8{nullptr, {37, 23, 1, 8}, 8};
const Source kRgb8{nullptr, {31, 17, 3, 8}, 8};
const Source kRgb16{nullptr, {13, 11, 3, 16}, 16};
const Source kGrey16{nullptr, {29, 20, 1, 16}, 16};

bool LoadSource(const Source& source, Image& image)
{
    if (!source.file) {
        image = Generate(source.layout, source.precision);
        return true;
    }
    return ReadFirstFrame(std::string(kPydicomFiles) + source.file, image);
}

struct DcmtkCase : vesk::test::NamedCase {
    Source source;
    int predictor;
    int point_transform;
};

class JpegLosslessDcmtk : public testing::TestWithParam<DcmtkCase> {};

// dcmcjpeg's frame gives the source, less the bits the point transform drops.
TEST_P(JpegLosslessDcmtk, DecodesAsTheSource)
{
    const DcmtkCase& c = GetParam();
    if (!HaveTool("dcmcjpeg")) GTEST_SKIP() << "dcmcjpeg (dcmtk) is not installed";
    if (c.source.file && !HavePydicomFiles()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
    vesk::test::TempDir dir;
    Image source;
    ASSERT_TRUE(LoadSource(c.source, source));
    const std::string in =
        c.source.file ? std::string(kPydicomFiles) + c.source.file : (dir.path() / "in.dcm").string();
    if (!c.source.file) WriteImageFile(in, source);
    const std::string out = (dir.path() / "out.dcm").string();
    // Selection value 1 is the transfer syntax of its own, .70.
    const std::string process = c.predictor == 1 ? "+e1" : "+el +sv " + std::to_string(c.predictor);
    ASSERT_EQ(std::system(("dcmcjpeg -q " + process + " +pt " + std::to_string(c.point_transform) + " '" + in + "' '" +
                           out + "'")
                              .c_str()),
              0);
    Image encoded;
    ASSERT_TRUE(ReadFirstFrame(out, encoded));
    CResult result;
    EXPECT_EQ(Decode(encoded.samples, source.layout, &result), WithoutLowBits(source, c.point_transform));
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
}

INSTANTIATE_TEST_SUITE_P(
    JpegLossless, JpegLosslessDcmtk,
    testing::Values(DcmtkCase{{"MrSv1"}, kMr, 1, 0}, DcmtkCase{{"MrSv2"}, kMr, 2, 0}, DcmtkCase{{"MrSv3"}, kMr, 3, 0},
                    DcmtkCase{{"MrSv4"}, kMr, 4, 0}, DcmtkCase{{"MrSv5"}, kMr, 5, 0}, DcmtkCase{{"MrSv6"}, kMr, 6, 0},
                    DcmtkCase{{"MrSv7"}, kMr, 7, 0}, DcmtkCase{{"MrSv1Pt3"}, kMr, 1, 3},
                    DcmtkCase{{"CtSv5"}, kCt, 5, 0}, DcmtkCase{{"CtSv7Pt2"}, kCt, 7, 2},
                    DcmtkCase{{"Grey8Sv4"}, kGrey8, 4, 0}, DcmtkCase{{"Grey8Sv6Pt1"}, kGrey8, 6, 1},
                    DcmtkCase{{"Grey16Sv1"}, kGrey16, 1, 0}, DcmtkCase{{"Grey16Sv5Pt4"}, kGrey16, 5, 4},
                    DcmtkCase{{"Rgb8Sv1"}, kRgb8, 1, 0}, DcmtkCase{{"Rgb8Sv7"}, kRgb8, 7, 0},
                    DcmtkCase{{"Rgb16Sv4Pt5"}, kRgb16, 4, 5}),
    vesk::test::CaseName());

// The Huffman codes of a frame written here: their counts by length, 1 to
// 16 bits, and the categories they stand for in code order.
struct Codes {
    std::array<std::uint8_t, 16> counts;
    std::vector<std::uint8_t> categories;
};

// 3-bit codes for the small categories and up to 13 bits for the large ones,
// past both look-ups (9 and 12 bits).
const Codes kCodes{{0, 0, 6, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

// A frame written here: one Huffman table for every scan; after each
// `restart_interval` pixels (whole lines) a restart marker and the
// prediction of a scan's start; the components `per_scan` in a scan,
// interleaved.
class FrameWriter : vesk::test::JpegBitWriter {
public:
    explicit FrameWriter(const Codes& codes = kCodes) : codes_(codes) {}

    Bytes Write(const Image& image, int precision, int predictor, int point_transform, int restart_interval,
                int per_scan)
    {
        const vesk::CFrameLayout& l = image.layout;
        const int n = l.samples_per_pixel;
        Start();
        Bytes frame{static_cast<std::uint8_t>(precision), High(l.rows), Low(l.rows), High(l.columns), Low(l.columns),
                    static_cast<std::uint8_t>(n)};
        for (int c = 0; c < n; ++c) frame.insert(frame.end(), {static_cast<std::uint8_t>(c + 1), 0x11, 0});
        Segment(0xC3, frame);
        Bytes table{0x00};
        table.insert(table.end(), codes_.counts.begin(), codes_.counts.end());
        table.insert(table.end(), codes_.categories.begin(), codes_.categories.end());
        Segment(0xC4, table);
        if (restart_interval > 0) Segment(0xDD, {High(restart_interval), Low(restart_interval)});
        for (int first = 0; first < n; first += per_scan) {
            const int last = std::min(n, first + per_scan);
            Bytes scan{static_cast<std::uint8_t>(last - first)};
            for (int c = first; c < last; ++c) scan.insert(scan.end(), {static_cast<std::uint8_t>(c + 1), 0x00});
            scan.insert(scan.end(),
                        {static_cast<std::uint8_t>(predictor), 0, static_cast<std::uint8_t>(point_transform)});
            Segment(0xDA, scan);
            auto value = [&](int x, int y, int c) {
                return static_cast<int>(image.Sample(static_cast<std::size_t>((y * l.columns + x) * n + c))) >>
                       point_transform;
            };
            int start = 0, marker = 0;  // the first line of the interval
            for (int y = 0; y < l.rows; ++y) {
                if (restart_interval > 0 && y > 0 && y * l.columns % restart_interval == 0) {
                    Restart(marker++);
                    start = y;
                }
                for (int x = 0; x < l.columns; ++x) {
                    for (int c = first; c < last; ++c) {
                        int predicted;
                        if (x == 0 && y == start) {
                            predicted = 1 << (precision - point_transform - 1);
                        } else if (y == start) {
                            predicted = value(x - 1, y, c);
                        } else if (x == 0) {
                            predicted = value(x, y - 1, c);
                        } else {
                            const int a = value(x - 1, y, c), b = value(x, y - 1, c), d = value(x - 1, y - 1, c);
                            const int by[] = {a, b, d, a + b - d, a + ((b - d) >> 1), b + ((a - d) >> 1), (a + b) >> 1};
                            predicted = by[predictor - 1];
                        }
                        PutDifference((value(x, y, c) - predicted) & 0xFFFF);
                    }
                }
            }
            Pad();
        }
        return End();
    }

private:
    // A difference modulo 2^16: its category's code, then its low bits, less
    // one when negative; 32768 has a category of its own and no bits.
    void PutDifference(int modular)
    {
        const int difference = modular >= 32768 ? modular - 65536 : modular;
        int category = 0;
        while (category < 16 && (std::abs(difference) >> category) != 0) ++category;
        // Canonical codes in the order of their lengths.
        int code = 0;
        std::size_t symbol = 0;
        for (int length = 1; length <= 16; ++length, code <<= 1) {
            for (int i = 0; i < codes_.counts[static_cast<std::size_t>(length - 1)]; ++i, ++code, ++symbol) {
                if (codes_.categories[symbol] == category) Put(static_cast<unsigned>(code), length);
            }
        }
        if (category < 16) PutExtra(difference, category);
    }

    const Codes& codes_;
};

struct WrittenCase : vesk::test::NamedCase {
    Source source;
    int predictor;
    int point_transform;
    int restart_interval;
    int per_scan;  // components in a scan
    const Codes* codes = &kCodes;
};

class JpegLosslessWritten : public testing::TestWithParam<WrittenCase> {};

// A frame written here gives the source, less the bits the point transform
// drops, and so does dcmdjpeg's decompression of it, which vouches for the
// writer.
TEST_P(JpegLosslessWritten, DecodesAsTheSourceAndAsDcmtk)
{
    const WrittenCase& c = GetParam();
    const Image source = Generate(c.source.layout, c.source.precision);
    const Bytes frame = FrameWriter(*c.codes).Write(source, c.source.precision, c.predictor, c.point_transform,
                                                    c.restart_interval, c.per_scan);
    const Bytes expected = WithoutLowBits(source, c.point_transform);
    CResult result;
    EXPECT_EQ(Decode(frame, source.layout, &result), expected);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();

    if (!HaveTool("dcmdjpeg")) GTEST_SKIP() << "dcmdjpeg (dcmtk) is not installed";
    vesk::test::TempDir dir;
    const std::string in = (dir.path() / "in.dcm").string(), out = (dir.path() / "out.dcm").string();
    WriteImageFile(in, source, &frame);
    ASSERT_EQ(std::system(("dcmdjpeg -q '" + in + "' '" + out + "'").c_str()), 0);
    Image reference;
    ASSERT_TRUE(ReadFirstFrame(out, reference));
    EXPECT_EQ(reference.samples, expected);
}

const Source kPrecision2{nullptr, {23, 9, 1, 8}, 2};
const Source kPrecision12{nullptr, {41, 19, 1, 16}, 12};
// Its lines between 0 and half the range have differences of category 15,
// one after the other: with the 12-bit code kCodes gives it, the most bits
// the decoder's look-up takes for a sample, twice between refills.
const Source kPrecision15{nullptr, {31, 14, 1, 16}, 15};

// Codes of 11 to 16 bits, across the decoder's 12-bit look-up.
const Codes kLongCodes{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 3, 1, 1},
                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
// Category 16 (32768 alone) with the shortest code, which the look-up
// leaves to the Huffman table all the same.
const Codes kShort16{{1, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};

INSTANTIATE_TEST_SUITE_P(JpegLossless, JpegLosslessWritten,
                         testing::Values(WrittenCase{{"RestartEachLine"}, kGrey8, 4, 0, 37, 3},
                                         WrittenCase{{"RestartEachLine16"}, kGrey16, 1, 0, 29, 3},
                                         WrittenCase{{"Precision2"}, kPrecision2, 7, 0, 0, 3},
                                         WrittenCase{{"Precision12Pt3Restart"}, kPrecision12, 5, 3, 3 * 41, 3},
                                         WrittenCase{{"RgbInterleavedRestart"}, kRgb8, 2, 0, 2 * 31, 3},
                                         WrittenCase{{"RgbScanEach"}, kRgb8, 3, 0, 0, 1},
                                         WrittenCase{{"Rgb16ScanEachRestart"}, kRgb16, 6, 2, 13, 1},
                                         WrittenCase{{"RgbTwoInAScan"}, kRgb8, 4, 0, 0, 2},
                                         WrittenCase{{"Rgb16TwoInAScanRestart"}, kRgb16, 7, 0, 2 * 13, 2},
                                         WrittenCase{{"Precision15LargestShortCodes"}, kPrecision15, 1, 0, 0, 3},
                                         WrittenCase{{"LongCodes16"}, kGrey16, 1, 0, 0, 3, &kLongCodes},
                                         WrittenCase{{"LongCodes8Restart"}, kGrey8, 6, 0, 37, 3, &kLongCodes},
                                         WrittenCase{{"LongCodesRgb16"}, kRgb16, 5, 0, 0, 3, &kLongCodes},
                                         WrittenCase{{"Short16"}, kGrey16, 1, 0, 0, 3, &kShort16},
                                         WrittenCase{{"Short16Rgb16Restart"}, kRgb16, 2, 0, 13, 3, &kShort16}),
                         vesk::test::CaseName());

// pydicom's 8-bit RGB file of selection value 1, as gdcmconv --raw gives it.
TEST(JpegLosslessDecoder, GdcmFileAsGdcmDecompressesIt)
{
    if (!HaveTool("gdcmconv")) GTEST_SKIP() << "gdcmconv (libgdcm-tools) is not installed";
    if (!HavePydicomFiles()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
    const std::string path = std::string(kPydicomFiles) + "SC_rgb_jpeg_gdcm.dcm";
    Image encoded;
    ASSERT_TRUE(ReadFirstFrame(path, encoded));
    vesk::test::TempDir dir;
    const std::string raw = (dir.path() / "raw.dcm").string();
    ASSERT_EQ(std::system(("gdcmconv --raw '" + path + "' '" + raw + "'").c_str()), 0);
    Image reference;
    ASSERT_TRUE(ReadFirstFrame(raw, reference));
    CResult result;
    EXPECT_EQ(Decode(encoded.samples, encoded.layout, &result), reference.samples);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
}

// Cut, damaged or foreign frames, and frames of another shape, are refused
// with the one message; a frame cut just before its end-of-image marker
// still decodes.
TEST(JpegLosslessDecoder, DamagedFramesAreRefused)
{
    const Image source = Generate(kPrecision12.layout, kPrecision12.precision);
    const vesk::CFrameLayout& layout = source.layout;
    const Bytes good = FrameWriter().Write(source, kPrecision12.precision, 6, 0, 2 * layout.columns, 1);
    auto find = [&good](std::uint8_t marker) {
        for (std::size_t i = 0; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] == marker) return i;
        return good.size();
    };
    const std::size_t sos = find(0xDA), dht = find(0xC4), rst = find(0xD0);
    ASSERT_LT(rst, good.size());
    ASSERT_EQ(good[good.size() - 1], 0xD9);
    CResult result;
    EXPECT_EQ(Decode(Bytes(good.begin(), good.end() - 2), layout, &result), source.samples);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();

    std::vector<std::pair<std::string, Bytes>> bad;
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, dht + 10, sos + 8, rst, rst + 2,
                            good.size() / 2, good.size() - 3})
        bad.emplace_back("cut at " + std::to_string(cut),
                         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    bad.emplace_back("garbage", Bytes(good.size(), 0x5A));
    Bytes no_table = good;
    no_table.erase(no_table.begin() + static_cast<std::ptrdiff_t>(dht),
                   no_table.begin() + static_cast<std::ptrdiff_t>(dht + 2 + (good[dht + 2] << 8 | good[dht + 3])));
    bad.emplace_back("no Huffman table", no_table);
    Bytes baseline = good;
    baseline[find(0xC3) + 1] = 0xC0;
    bad.emplace_back("a baseline frame header", baseline);
    Bytes predictor0 = good;
    predictor0[sos + 7] = 0;
    bad.emplace_back("predictor 0", predictor0);
    // One bits alone begin no code of the table.
    Bytes unknown_code(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sos + 10));
    for (int i = 0; i < 64; ++i) unknown_code.insert(unknown_code.end(), {0xFF, 0x00});
    bad.emplace_back("a code not in the table", unknown_code);
    Bytes no_restart = good;
    no_restart.erase(no_restart.begin() + static_cast<std::ptrdiff_t>(rst),
                     no_restart.begin() + static_cast<std::ptrdiff_t>(rst + 2));
    bad.emplace_back("a restart marker left out", no_restart);
    // The reader stops at a marker, however far its refills read ahead.
    Bytes inner_marker = good;
    inner_marker.insert(inner_marker.begin() + static_cast<std::ptrdiff_t>((sos + rst) / 2), {0xFF, 0xD9});
    bad.emplace_back("a marker inside the entropy-coded data", inner_marker);
    Bytes part_line = good;
    part_line[find(0xDD) + 5] = 10;
    bad.emplace_back("restart intervals within lines", part_line);
    for (const auto& [name, frame] : bad) {
        SCOPED_TRACE(name);
        Decode(frame, layout, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
    for (const vesk::CFrameLayout& other : {vesk::CFrameLayout{layout.columns + 1, layout.rows, 1, 16},
                                            vesk::CFrameLayout{layout.columns, layout.rows - 1, 1, 16},
                                            vesk::CFrameLayout{layout.columns, layout.rows, 3, 16},
                                            vesk::CFrameLayout{layout.columns, layout.rows, 1, 8},  // 12 bits in 8
                                            vesk::CFrameLayout{layout.columns, layout.rows, 1, 32}}) {
        SCOPED_TRACE(other.columns * 1000 + other.rows * 10 + other.samples_per_pixel);
        Decode(good, other, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
}

}  // namespace
