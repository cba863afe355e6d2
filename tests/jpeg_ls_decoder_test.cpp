// JPEG-LS frames: dcmcjpls's encodings of generated images, 8 and 16 bits,
// grey and RGB in each interleave mode, lossless against the source and
// near-lossless against dcmdjpls's decompression; a small colour frame put
// together here, with bytes after its end-of-image marker, and in the ways
// its markers can contradict the frame or each other, which are refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/frame_files.h"
#include "tests/generated_image.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "vesk/image/jpeg_ls_decoder.h"
#include "vesk/image/messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using vesk::test::HaveTool;
using vesk::test::Image;
using vesk::test::ReadFirstFrame;

Bytes Decode(const Bytes& frame, const vesk::CFrameLayout& layout, CResult* result)
{
    Bytes samples(layout.SampleBytes(), 0xEE);
    *result = vesk::CJpegLsDecoder().Decode(frame.data(), frame.size(), layout, samples.data());
    return samples;
}

// The NEAR and interleave mode of a frame's first scan, -1 without one.
std::pair<int, int> FirstScan(const Bytes& frame)
{
    for (std::size_t i = 0; i + 4 < frame.size(); ++i) {
        if (frame[i] != 0xFF || frame[i + 1] != 0xDA) continue;
        const std::size_t at = i + 5 + 2 * std::size_t{frame[i + 4]};
        if (at + 1 < frame.size()) return {frame[at], frame[at + 1]};
    }
    return {-1, -1};
}

struct DcmtkCase : vesk::test::NamedCase {
    vesk::CFrameLayout layout;
    int precision;
    const char* options;  // dcmcjpls's
    int interleave;       // what the frame's scans then declare
    int near;             // 0: lossless
};

class JpegLsDcmtk : public testing::TestWithParam<DcmtkCase> {};

// dcmcjpls's frame gives the source (lossless), or what dcmdjpls makes of it
// and samples within NEAR of the source (near-lossless). The large frames by
// plane are interleaved in pieces.
TEST_P(JpegLsDcmtk, DecodesAsTheSourceOrAsDcmtk)
{
    const DcmtkCase& c = GetParam();
    if (!HaveTool("dcmcjpls") || !HaveTool("dcmdjpls")) GTEST_SKIP() << "dcmcjpls (dcmtk) is not installed";
    vesk::test::TempDir dir;
    const Image source = vesk::test::Generate(c.layout, c.precision);
    const std::string in = (dir.path() / "in.dcm").string(), out = (dir.path() / "out.dcm").string();
    vesk::test::WriteImageFile(in, source);
    ASSERT_EQ(std::system(("dcmcjpls -q " + std::string(c.options) + " '" + in + "' '" + out + "'").c_str()), 0);
    Image encoded;
    ASSERT_TRUE(ReadFirstFrame(out, encoded));
    EXPECT_EQ(FirstScan(encoded.samples), std::make_pair(c.near, c.interleave));
    Image decoded{{c.layout, c.precision, {}}};
    CResult result;
    decoded.samples = Decode(encoded.samples, c.layout, &result);
    ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    if (c.near == 0) {
        EXPECT_EQ(decoded.samples, source.samples);
        return;
    }
    const std::string raw = (dir.path() / "raw.dcm").string();
    ASSERT_EQ(std::system(("dcmdjpls -q '" + out + "' '" + raw + "'").c_str()), 0);
    Image reference;
    ASSERT_TRUE(ReadFirstFrame(raw, reference));
    EXPECT_EQ(decoded.samples, reference.samples);
    for (std::size_t i = 0; i < source.Count(); ++i) {
        const int difference = static_cast<int>(decoded.Sample(i)) - static_cast<int>(source.Sample(i));
        ASSERT_LE(std::abs(difference), c.near) << "sample " << i;
    }
}

constexpr vesk::CFrameLayout kGrey8{37, 23, 1, 8};
constexpr vesk::CFrameLayout kGrey16{29, 20, 1, 16};
constexpr vesk::CFrameLayout kRgb8{31, 17, 3, 8};
constexpr vesk::CFrameLayout kRgb16{13, 11, 3, 16};

INSTANTIATE_TEST_SUITE_P(
    JpegLs, JpegLsDcmtk,
    testing::Values(
        DcmtkCase{{"Grey8"}, kGrey8, 8, "", 0, 0}, DcmtkCase{{"Grey16"}, kGrey16, 16, "", 0, 0},
        DcmtkCase{{"Grey12"}, {41, 19, 1, 16}, 12, "", 0, 0}, DcmtkCase{{"Grey1x1"}, {1, 1, 1, 8}, 8, "", 0, 0},
        DcmtkCase{{"Rgb8ByLine"}, kRgb8, 8, "", 1, 0}, DcmtkCase{{"Rgb8BySample"}, kRgb8, 8, "+is", 2, 0},
        DcmtkCase{{"Rgb8ByPlane"}, kRgb8, 8, "+in", 0, 0}, DcmtkCase{{"Rgb16ByLine"}, kRgb16, 16, "+il", 1, 0},
        DcmtkCase{{"Rgb16BySample"}, kRgb16, 16, "+is", 2, 0}, DcmtkCase{{"Rgb16ByPlane"}, kRgb16, 16, "+in", 0, 0},
        DcmtkCase{{"Rgb8ByPlaneLarge"}, {601, 451, 3, 8}, 8, "+in", 0, 0},
        DcmtkCase{{"Rgb16ByPlaneLarge"}, {263, 251, 3, 16}, 16, "+in", 0, 0},
        DcmtkCase{{"Rgb1x1ByPlane"}, {1, 1, 3, 8}, 8, "+in", 0, 0},
        DcmtkCase{{"Rgb1x1ByLine"}, {1, 1, 3, 8}, 8, "+il", 1, 0}, DcmtkCase{{"NearGrey8"}, kGrey8, 8, "+en", 0, 2},
        DcmtkCase{{"NearGrey16"}, kGrey16, 16, "+en +md 7", 0, 7}, DcmtkCase{{"NearRgb8ByLine"}, kRgb8, 8, "+en", 1, 2},
        DcmtkCase{{"NearRgb8BySample"}, kRgb8, 8, "+en +is +md 3", 2, 3},
        DcmtkCase{{"NearRgb8ByPlane"}, kRgb8, 8, "+en +in", 0, 2},
        DcmtkCase{{"NearRgb16ByLine"}, kRgb16, 16, "+en +il +md 5", 1, 5}),
    vesk::test::CaseName());

// A 3 x 3 RGB frame of 8 bits, put together here from CharLS's entropy-coded
// data (written by dcmcjpls) for these pixels: of each colour alone, and of
// all three by line.
const Bytes kPixels{9,   17,  29,  40,  28,  37,  58,  67,  60,  69,  87,  85,  89, 107,
                    103, 113, 124, 129, 127, 133, 157, 162, 170, 171, 184, 181, 191};
const Bytes kPlaneData[3] = {
    {0x05, 0x00, 0x01, 0x40, 0x38, 0x00, 0x00, 0x0B, 0xB8, 0x01, 0x00, 0x02, 0x00, 0x90, 0x00, 0x03, 0x00, 0x08},
    {0x00, 0x50, 0x50, 0x00, 0x01, 0x40, 0x00, 0x00, 0x62, 0xC0,
     0x08, 0x01, 0x80, 0x00, 0x00, 0x56, 0xC0, 0x00, 0x0C, 0x0C},
    {0x00, 0x01, 0x47, 0x05, 0x80, 0x00, 0x00, 0xB7, 0x80, 0x20, 0x00, 0x20, 0x5C, 0xD1, 0x60}};
const Bytes kLineData{0x05, 0x00, 0x01, 0x40, 0x38, 0x27, 0x30, 0xD8, 0x66, 0xB4, 0xE0, 0x00, 0x00,
                      0x2E, 0xE0, 0x04, 0x00, 0x08, 0x00, 0x00, 0x03, 0x16, 0x00, 0x40, 0x0C, 0x07,
                      0x89, 0x09, 0x0C, 0x02, 0x46, 0x15, 0x80, 0x00, 0x0C, 0xA1, 0x23, 0x64, 0x40};
constexpr vesk::CFrameLayout kSmall{3, 3, 3, 8};

class FrameBuilder {
public:
    FrameBuilder() : bytes_{0xFF, 0xD8} {}

    FrameBuilder& Segment(std::uint8_t marker, const Bytes& body)
    {
        const std::size_t length = body.size() + 2;
        bytes_.insert(bytes_.end(),
                      {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        return *this;
    }
    // The frame header of 3 x 3 pixels, components 1, 2 and 3.
    FrameBuilder& Frame(std::uint8_t precision = 8, std::uint8_t sampling = 0x11)
    {
        return Segment(0xF7, {precision, 0, 3, 0, 3, 3, 1, sampling, 0, 2, 0x11, 0, 3, 0x11, 0});
    }
    // A scan of the components, its NEAR and interleave mode, and its data.
    FrameBuilder& Scan(const Bytes& components, std::uint8_t interleave, const Bytes& data, std::uint8_t near = 0)
    {
        Bytes body{static_cast<std::uint8_t>(components.size())};
        for (std::uint8_t c : components) body.insert(body.end(), {c, 0});
        body.insert(body.end(), {near, interleave, 0});
        Segment(0xDA, body);
        return Raw(data);
    }
    FrameBuilder& Planes()
    {
        for (std::uint8_t c = 0; c < 3; ++c) Scan({static_cast<std::uint8_t>(c + 1)}, 0, kPlaneData[c]);
        return *this;
    }
    FrameBuilder& Raw(const Bytes& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes End() { return Raw({0xFF, 0xD9}).bytes_; }

private:
    Bytes bytes_;
};

// By plane or by line, with segments CharLS passes over and fill bytes
// before a marker, and with whatever follows the end-of-image marker.
TEST(JpegLsDecoder, FramesPutTogetherDecode)
{
    const Bytes preset_defaults{0x01, 0x00, 0xFF, 0x00, 0x03, 0x00, 0x07, 0x00, 0x15, 0x00, 0x40};
    const Bytes by_plane = FrameBuilder().Frame().Planes().End();
    std::vector<std::pair<std::string, Bytes>> cases{
        {"by plane", by_plane},
        {"by line", FrameBuilder().Frame().Scan({1, 2, 3}, 1, kLineData).End()},
        {"comment, application data, preset parameters, fill bytes", FrameBuilder()
                                                                         .Segment(0xFE, {'h', 'i'})
                                                                         .Segment(0xE3, {0xFF, 0xD9})
                                                                         .Frame()
                                                                         .Segment(0xF8, preset_defaults)
                                                                         .Raw({0xFF, 0xFF})
                                                                         .Planes()
                                                                         .End()}};
    for (const Bytes& after : {Bytes{0x00}, Bytes{0x5A}, Bytes{0xFF}, Bytes{0xFF, 0xD9}, Bytes{0x12, 0x34, 0x56},
                               Bytes{0xFF, 0xD8, 0xFF, 0xF7, 0x00}}) {
        Bytes frame = by_plane;
        frame.insert(frame.end(), after.begin(), after.end());
        cases.emplace_back(std::to_string(after.size()) + " bytes after the end, the first " + std::to_string(after[0]),
                           frame);
    }
    for (const auto& [name, frame] : cases) {
        SCOPED_TRACE(name);
        CResult result;
        EXPECT_EQ(Decode(frame, kSmall, &result), kPixels);
        EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    }
}

// Frames whose markers contradict the layout, the frame header or each
// other, that are cut short or hold what is no JPEG-LS, are refused. The
// first would have CharLS write past the frame: its buffer is sized by the
// first scan, by plane, and the third scan, by line, decodes all colours.
TEST(JpegLsDecoder, FramesThatDoNotHoldTogetherAreRefused)
{
    const Bytes by_plane = FrameBuilder().Frame().Planes().End();
    Bytes zero_end(by_plane.begin(), by_plane.end() - 2);
    zero_end.insert(zero_end.end(), {0x00, 0x00});
    const Bytes(&p)[3] = kPlaneData;
    const std::vector<std::pair<std::string, Bytes>> cases{
        {"the third scan by line, of one colour",
         FrameBuilder().Frame().Scan({1}, 0, p[0]).Scan({2}, 0, p[1]).Scan({3}, 1, kLineData).End()},
        {"the third scan by sample, of one colour",
         FrameBuilder().Frame().Scan({1}, 0, p[0]).Scan({2}, 0, p[1]).Scan({3}, 2, p[2]).End()},
        {"a scan by line after one by plane",
         FrameBuilder().Frame().Scan({1}, 0, p[0]).Scan({1, 2, 3}, 1, kLineData).End()},
        {"another NEAR in the second scan",
         FrameBuilder().Frame().Scan({1}, 0, p[0]).Scan({2}, 0, p[1], 1).Scan({3}, 0, p[2]).End()},
        {"scans out of order", FrameBuilder().Frame().Scan({2}, 0, p[1]).Scan({1}, 0, p[0]).Scan({3}, 0, p[2]).End()},
        {"a scan too few", FrameBuilder().Frame().Scan({1}, 0, p[0]).Scan({2}, 0, p[1]).End()},
        {"a scan too many", FrameBuilder().Frame().Planes().Scan({3}, 0, p[2]).End()},
        {"a component the frame has not",
         FrameBuilder().Frame().Scan({1}, 0, p[0]).Scan({2}, 0, p[1]).Scan({4}, 0, p[2]).End()},
        {"three colours in a scan by plane", FrameBuilder().Frame().Scan({1, 2, 3}, 0, kLineData).End()},
        {"two colours in a scan by line", FrameBuilder().Frame().Scan({1, 2}, 1, kLineData).Scan({3}, 1, p[2]).End()},
        {"interleave mode 3", FrameBuilder().Frame().Scan({1, 2, 3}, 3, kLineData).End()},
        {"a subsampled component", FrameBuilder().Frame(8, 0x21).Planes().End()},
        {"a precision of 12 for 8 bits", FrameBuilder().Frame(12).Planes().End()},
        {"a precision of 1", FrameBuilder().Frame(1).Planes().End()},
        {"a second frame header", FrameBuilder().Frame().Scan({1}, 0, p[0]).Frame().End()},
        {"a scan before the frame header", FrameBuilder().Scan({1}, 0, p[0]).Frame().Planes().End()},
        {"a mapping table", FrameBuilder().Frame().Segment(0xF8, {0x02, 0x01, 0x01, 0x00, 0x01}).Planes().End()},
        {"sizes beyond the frame header",
         FrameBuilder()
             .Frame()
             .Segment(0xF8, {0x04, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00})
             .Planes()
             .End()},
        {"a baseline JPEG frame header",
         FrameBuilder().Segment(0xC0, {8, 0, 3, 0, 3, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}).Planes().End()},
        {"a number of lines", FrameBuilder().Frame().Planes().Segment(0xDC, {0, 3}).End()},
        {"a Huffman table after a scan",
         FrameBuilder().Frame().Scan({1}, 0, p[0]).Segment(0xC4, {0}).Scan({2}, 0, p[1]).Scan({3}, 0, p[2]).End()},
        {"a segment longer than the frame", FrameBuilder().Frame().Planes().Raw({0xFF, 0xFE, 0x01, 0x00}).End()},
        {"bytes between segments", FrameBuilder().Frame().Raw({0x00}).Planes().End()},
        {"no start of image", Bytes(by_plane.begin() + 2, by_plane.end())},
        {"no end of image", Bytes(by_plane.begin(), by_plane.end() - 2)},
        {"zeros for the end of image", zero_end},
        {"garbage", Bytes(by_plane.size(), 0x5A)}};
    for (const auto& [name, frame] : cases) {
        SCOPED_TRACE(name);
        CResult result;
        Decode(frame, kSmall, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
    for (const vesk::CFrameLayout& other : {vesk::CFrameLayout{4, 3, 3, 8}, vesk::CFrameLayout{3, 2, 3, 8},
                                            vesk::CFrameLayout{3, 3, 1, 8}, vesk::CFrameLayout{3, 3, 3, 16}}) {
        SCOPED_TRACE(other.columns * 1000 + other.rows * 100 + other.samples_per_pixel * 10 + other.bits_allocated);
        CResult result;
        Decode(by_plane, other, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
    // Every cut before the end-of-image marker.
    for (std::size_t cut = 0; cut + 2 < by_plane.size(); ++cut) {
        CResult result;
        Decode(Bytes(by_plane.begin(), by_plane.begin() + static_cast<std::ptrdiff_t>(cut)), kSmall, &result);
        ASSERT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame) << "cut at " << cut;
    }
}

}  // namespace
