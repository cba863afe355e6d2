// The decoder of 12-bit JPEG DCT frames against dcmdjpeg, sample for
// sample: pydicom's files, and dcmcjpeg's extended, progressive and
// spectral selection encodings of generated grey and colour images (sizes
// down to 1 x 1, qualities, sampling, several frames), through the pixel
// source; frames written here, with restart intervals, 16-bit quantisation
// tables, long zero runs, sampling factors of every kind, interleaved and
// separate scans, progressions complete and cut short, and the colour
// markers, straight through the decoder, grey ones also against the exact
// transform of their coefficients; and damaged or hostile frames refused,
// or decoded within the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/frame_files.h"
#include "tests/generated_image.h"
#include "tests/jpeg_dct_writer.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/image/jpeg_extended_decoder.h"
#include "vesk/image/messages.h"
#include "vesk/image/pixel_source.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<int>;

using vesk::test::DctComponentPlan;
using vesk::test::DctFramePlan;
using vesk::test::DctFrameWriter;
using vesk::test::DctScanPlan;
using vesk::test::HaveTool;
using vesk::test::kPydicomFiles;

// A secondary capture file of 12 bits in 16 (RGB for colour): the frames'
// samples one after the other, or, with `jpeg`, that one frame
// encapsulated.
void WriteFrameFile(const std::string& path, const vesk::CFrameLayout& layout, int frames, const Words& samples,
                    const Bytes* jpeg = nullptr)
{
    vesk::test::Image image{{layout, 12, {}}};
    for (int v : samples)
        image.samples.insert(image.samples.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    vesk::test::WriteImageFile(path, image, jpeg, "1.2.840.10008.1.2.4.51", frames);
}

// Every frame of a file through the pixel source, samples as words (those
// of 8-bit frames, which dcmdjpeg writes of 8-bit JPEG, too); empty when
// the file does not open or a frame does not decode.
std::vector<Words> ReadFrames(const std::string& path)
{
    CDicomFile file;
    vesk::CPixelSource pixels;
    if (file.Load(path.c_str()).IsError() || pixels.Open(file.GetRoot()).IsError()) return {};
    const bool wide = pixels.GetDescription().bits_allocated == 16;
    std::vector<Words> frames;
    Bytes bytes(pixels.GetDisplayLayout().frame.SampleBytes());
    for (int i = 0; i < pixels.GetFrameCount(); ++i) {
        if (pixels.ReadFrame(i, bytes.data(), bytes.size()).IsError()) return {};
        Words words(wide ? bytes.size() / 2 : bytes.size());
        for (std::size_t k = 0; k < words.size(); ++k)
            words[k] = wide ? bytes[2 * k] | bytes[2 * k + 1] << 8 : bytes[k];
        frames.push_back(words);
    }
    return frames;
}

// How far one frame is from another: the share of samples within one level
// and the largest difference.
struct Agreement {
    double within_one = 0;
    int max_difference = 0;
};

Agreement Compare(const Words& a, const Words& b)
{
    Agreement agreement;
    std::size_t close = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int difference = std::abs(a[i] - b[i]);
        close += difference <= 1;
        agreement.max_difference = std::max(agreement.max_difference, difference);
    }
    agreement.within_one = a.empty() ? 0 : static_cast<double>(close) / static_cast<double>(a.size());
    return agreement;
}

// The first sample where two frames differ, for the failure message.
std::string FirstDifference(const Words& a, const Words& b)
{
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (at.first == a.end()) return "none";
    return "sample " + std::to_string(at.first - a.begin()) + ": " + std::to_string(*at.first) + ", not " +
           (at.second == b.end() ? std::string("none") : std::to_string(*at.second));
}

void ExpectNotBlank(const Words& frame)
{
    if (frame.size() <= 3) return;
    EXPECT_NE(*std::max_element(frame.begin(), frame.end()), *std::min_element(frame.begin(), frame.end()));
}

// Decodes `path` with the pixel source and with dcmdjpeg; every sample of
// every frame is the same, and the frames of more than a pixel are not
// blank.
void ExpectAsDcmtk(const std::string& path, const vesk::test::TempDir& dir, std::size_t frames)
{
    const std::string raw = (dir.path() / "raw.dcm").string();
    ASSERT_EQ(std::system(("dcmdjpeg -q '" + path + "' '" + raw + "'").c_str()), 0);
    const std::vector<Words> ours = ReadFrames(path), reference = ReadFrames(raw);
    ASSERT_EQ(ours.size(), frames);
    ASSERT_EQ(reference.size(), frames);
    for (std::size_t f = 0; f < frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(ours[f], reference[f]) << FirstDifference(ours[f], reference[f]);
        ExpectNotBlank(ours[f]);
    }
}

TEST(JpegExtendedDecoder, PydicomFilesAsDcmtkDecompressesThem)
{
    if (!HaveTool("dcmdjpeg")) GTEST_SKIP() << "dcmdjpeg (dcmtk) is not installed";
    for (const char* name : {"JPEG-lossy.dcm", "JPGExtended.dcm"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(kPydicomFiles) + name;
        CDicomFile probe;
        if (probe.Load(path.c_str()).IsError()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
        vesk::test::TempDir dir;
        ExpectAsDcmtk(path, dir, 1);
    }
}

// A moving disc on ramps, with noise and a few sharp edges, each colour
// sample on its own ramp: what dcmcjpeg compresses the way it would a scan.
Words Picture(int columns, int rows, int samples, int frames)
{
    Words out;
    std::uint32_t noise = 2024;
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                for (int s = 0; s < samples; ++s) {
                    noise = noise * 1664525u + 1013904223u;
                    const int dx = x - columns / 3 - 5 * f, dy = y - rows / 2;
                    int v = 300 + (s == 1 ? columns - x : x) * 2500 / columns + y * (900 + 600 * s) / rows +
                            static_cast<int>(noise >> 26);
                    if (dx * dx + dy * dy < columns * rows / 16) v = 3900 - s * 1200 - (dx * dx + dy * dy) % 700;
                    if (x % 37 == 11) v = s * 1500;
                    out.push_back(std::clamp(v, 0, 4095));
                }
            }
        }
    }
    return out;
}

struct DcmtkCase : vesk::test::NamedCase {
    int columns;
    int rows;
    int samples;
    int frames;
    const char* options;  // dcmcjpeg's
};

class JpegExtendedDcmtk : public testing::TestWithParam<DcmtkCase> {};

TEST_P(JpegExtendedDcmtk, DecodesAsDcmtk)
{
    const DcmtkCase& c = GetParam();
    if (!HaveTool("dcmcjpeg") || !HaveTool("dcmdjpeg")) GTEST_SKIP() << "dcmcjpeg and dcmdjpeg (dcmtk) are missing";
    vesk::test::TempDir dir;
    const std::string in = (dir.path() / "in.dcm").string(), out = (dir.path() / "out.dcm").string();
    WriteFrameFile(in, vesk::CFrameLayout{c.columns, c.rows, c.samples, 16}, c.frames,
                   Picture(c.columns, c.rows, c.samples, c.frames));
    ASSERT_EQ(std::system(("dcmcjpeg -q " + std::string(c.options) + " '" + in + "' '" + out + "'").c_str()), 0);
    ExpectAsDcmtk(out, dir, static_cast<std::size_t>(c.frames));
}

INSTANTIATE_TEST_SUITE_P(
    JpegExtended, JpegExtendedDcmtk,
    testing::Values(
        DcmtkCase{{"OnePixel"}, 1, 1, 1, 1, "+ee +q 90"}, DcmtkCase{{"Odd7x5"}, 7, 5, 1, 1, "+ee +q 75"},
        DcmtkCase{{"Odd37x23Q50"}, 37, 23, 1, 1, "+ee +q 50"}, DcmtkCase{{"Square64Q100"}, 64, 64, 1, 1, "+ee +q 100"},
        DcmtkCase{{"Wide255x131Q90"}, 255, 131, 1, 1, "+ee +q 90"},
        DcmtkCase{{"Tall9x300Q20"}, 9, 300, 1, 1, "+ee +q 20"}, DcmtkCase{{"ThreeFrames"}, 120, 88, 1, 3, "+ee +q 85"},
        DcmtkCase{{"Progressive67x45"}, 67, 45, 1, 1, "+ep"}, DcmtkCase{{"ProgressiveQ30"}, 67, 45, 1, 1, "+ep +q 30"},
        DcmtkCase{{"ProgressiveOnePixel"}, 1, 1, 1, 1, "+ep"}, DcmtkCase{{"Spectral67x45"}, 67, 45, 1, 1, "+es"},
        DcmtkCase{{"Colour422"}, 67, 45, 3, 1, "+ee"}, DcmtkCase{{"Colour444"}, 37, 23, 3, 1, "+ee +s4"},
        DcmtkCase{{"Colour422Full"}, 37, 23, 3, 1, "+ee +n2"}, DcmtkCase{{"Colour411"}, 67, 45, 3, 1, "+ee +n1 +q 60"},
        DcmtkCase{{"ColourRgb"}, 37, 23, 3, 1, "+ee +cr"}, DcmtkCase{{"ColourProgressive"}, 67, 45, 3, 1, "+ep"},
        DcmtkCase{{"ColourProgressive411"}, 67, 45, 3, 1, "+ep +np"},
        DcmtkCase{{"ColourSpectral444"}, 37, 23, 3, 1, "+es +s4"},
        DcmtkCase{{"ColourProgressiveRgb"}, 37, 23, 3, 1, "+ep +cr"}, DcmtkCase{{"ColourOnePixel"}, 1, 1, 3, 1, "+ep"},
        DcmtkCase{{"ColourFrames"}, 50, 30, 3, 3, "+ep +q 70"}),
    vesk::test::CaseName());

constexpr std::array<int, 64> kZigzag{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The frame the blocks stand for, by the transform's definition in double
// precision: rounded, shifted by 2048 and clamped to 12 bits.
Words ExactFrame(int columns, int rows, const std::array<int, 64>& quantisation, const DctFrameWriter::Blocks& blocks)
{
    const double pi = std::acos(-1.0);
    Words frame(static_cast<std::size_t>(columns * rows));
    const int blocks_x = (columns + 7) / 8;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::array<double, 64> natural{};
        for (std::size_t k = 0; k < 64; ++k)
            natural[static_cast<std::size_t>(kZigzag[k])] = blocks[b][k] * quantisation[k];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                double sum = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u)
                        sum += (u ? 1 : std::sqrt(0.5)) * (v ? 1 : std::sqrt(0.5)) *
                               natural[static_cast<std::size_t>(v * 8 + u)] * std::cos((2 * x + 1) * u * pi / 16) *
                               std::cos((2 * y + 1) * v * pi / 16);
                const int px = static_cast<int>(b) % blocks_x * 8 + x, py = static_cast<int>(b) / blocks_x * 8 + y;
                if (px < columns && py < rows)
                    frame[static_cast<std::size_t>(py * columns + px)] =
                        std::clamp(static_cast<int>(std::lround(sum / 4 + 2048)), 0, 4095);
            }
        }
    }
    return frame;
}

// How large coefficients get: the DC's walk stays within `dc`, most AC
// coefficients within `small`, one in a hundred within `large`. Chosen for
// samples that stay in range mostly, where clamping is all there is to it.
struct Amplitudes {
    int dc;
    int small;
    int large;
};

constexpr Amplitudes kCommon{2000, 15, 150};
constexpr Amplitudes kFine{20, 1, 3};  // for quantisation steps past 255

// Coefficients of every category, AC ones mostly sparse, with runs of more
// than sixteen zeros; with `dc_only` none but the DC.
DctFrameWriter::Blocks Coefficients(std::size_t count, const Amplitudes& amplitudes, bool dc_only,
                                    std::uint32_t seed = 77)
{
    DctFrameWriter::Blocks blocks(count);
    std::uint32_t noise = seed;
    auto next = [&noise](int limit) {
        noise = noise * 1103515245u + 12345u;
        return static_cast<int>(noise >> 16 & 0x7FFF) % (2 * limit + 1) - limit;
    };
    int dc = 0;
    for (DctFrameWriter::Block& block : blocks) {
        block.fill(0);
        dc = std::clamp(dc + next(amplitudes.dc / 10), -amplitudes.dc, amplitudes.dc);
        block[0] = dc;
        if (dc_only) continue;
        for (std::size_t k = 1; k < 64; ++k) {
            const int pick = next(50);
            if (pick < -38) block[k] = next(amplitudes.small);
            if (pick == 50) block[k] = next(amplitudes.large);
        }
        if (next(2) == 0) std::fill(block.begin() + 5, block.begin() + 40, 0);
    }
    return blocks;
}

std::array<int, 64> Quantisation(int base, int slope)
{
    std::array<int, 64> q{};
    for (std::size_t k = 0; k < 64; ++k) q[k] = base + slope * static_cast<int>(k);
    return q;
}

vesk::CFrameLayout LayoutOf(const DctFramePlan& plan)
{
    return vesk::CFrameLayout{plan.columns, plan.rows, static_cast<int>(plan.components.size()), 16};
}

// Coefficients for every block of each component's grid, the components'
// apart.
std::vector<DctFrameWriter::Blocks> FrameCoefficients(const DctFramePlan& plan, const Amplitudes& amplitudes,
                                                      bool dc_only)
{
    std::vector<DctFrameWriter::Blocks> blocks;
    for (std::size_t c = 0; c < plan.components.size(); ++c) {
        const vesk::test::DctGrid grid = vesk::test::GridOf(plan, c);
        blocks.push_back(Coefficients(grid.stride * grid.padded_rows, amplitudes, dc_only,
                                      77 + 1000 * static_cast<std::uint32_t>(c)));
    }
    return blocks;
}

std::vector<std::array<int, 64>> FrameQuantisation(const DctFramePlan& plan, int base, int slope)
{
    std::vector<std::array<int, 64>> tables;
    for (std::size_t c = 0; c < plan.components.size(); ++c)
        tables.push_back(Quantisation(base + static_cast<int>(c), slope));
    return tables;
}

DctFramePlan GreyPlan(int columns, int rows, int restart_interval)
{
    DctFramePlan plan;
    plan.columns = columns;
    plan.rows = rows;
    plan.restart_interval = restart_interval;
    return plan;
}

Words Decode(const Bytes& frame, const vesk::CFrameLayout& layout, CResult* result, bool stored_rgb = false)
{
    Bytes samples(layout.SampleBytes(), 0xEE);
    *result = vesk::CJpegExtendedDecoder(stored_rgb).Decode(frame.data(), frame.size(), layout, samples.data());
    Words words(samples.size() / 2);
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = samples[2 * k] | samples[2 * k + 1] << 8;
    return words;
}

// dcmdjpeg's decompression of a frame of the layout, with its `options`;
// empty when it fails.
Words DcmtkFrame(const Bytes& frame, const vesk::CFrameLayout& layout, const std::string& options)
{
    vesk::test::TempDir dir;
    const std::string in = (dir.path() / "in.dcm").string(), out = (dir.path() / "out.dcm").string();
    WriteFrameFile(in, layout, 1, {}, &frame);
    if (std::system(("dcmdjpeg -q " + options + " '" + in + "' '" + out + "'").c_str()) != 0) return {};
    const std::vector<Words> frames = ReadFrames(out);
    return frames.size() == 1 ? frames[0] : Words{};
}

struct WrittenCase : vesk::test::NamedCase {
    int columns;
    int rows;
    int base;  // quantisation
    int slope;
    int restart_interval;
    Amplitudes amplitudes;
    bool dc_only;
};

class JpegExtendedWritten : public testing::TestWithParam<WrittenCase> {};

// A grey frame written here decodes as dcmdjpeg decodes it, and both within
// one level of its exact transform (the library's integer transform a
// little further at a few samples), which vouches for the writer.
TEST_P(JpegExtendedWritten, DecodesAsTheTransformAndAsDcmtk)
{
    const WrittenCase& c = GetParam();
    const std::array<int, 64> q = Quantisation(c.base, c.slope);
    const DctFramePlan plan = GreyPlan(c.columns, c.rows, c.restart_interval);
    const auto blocks = FrameCoefficients(plan, c.amplitudes, c.dc_only);
    const Bytes frame = DctFrameWriter().Write(plan, {q}, blocks);
    const Words exact = ExactFrame(c.columns, c.rows, q, blocks[0]);
    CResult result;
    const Words ours = Decode(frame, LayoutOf(plan), &result);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    EXPECT_GE(Compare(ours, exact).within_one, 0.999);
    EXPECT_LE(Compare(ours, exact).max_difference, 2);

    if (!HaveTool("dcmdjpeg")) GTEST_SKIP() << "dcmdjpeg (dcmtk) is not installed";
    const Words reference = DcmtkFrame(frame, LayoutOf(plan), "");
    EXPECT_EQ(ours, reference) << FirstDifference(ours, reference);
}

INSTANTIATE_TEST_SUITE_P(JpegExtended, JpegExtendedWritten,
                         testing::Values(WrittenCase{{"Sparse"}, 43, 21, 2, 1, 0, kCommon, false},
                                         WrittenCase{{"RestartEachBlock"}, 24, 16, 3, 0, 1, kCommon, false},
                                         WrittenCase{{"RestartOddInterval"}, 61, 30, 1, 2, 5, kCommon, false},
                                         WrittenCase{{"WideTable"}, 33, 17, 200, 40, 0, kFine, false},
                                         WrittenCase{{"DcOnlyRestart"}, 50, 9, 8, 0, 3, kCommon, true}),
                         vesk::test::CaseName());

// The scripts of progressive and multi-scan frames.

// The IJG library's own progression, which dcmcjpeg +ep writes: the DC with
// one bit held back, AC bands with two, then their refinements.
std::vector<DctScanPlan> LibraryProgression(bool colour)
{
    if (!colour)
        return {{{0}, 0, 0, 0, 1},  {{0}, 1, 5, 0, 2}, {{0}, 6, 63, 0, 2},
                {{0}, 1, 63, 2, 1}, {{0}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}};
    return {{{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2},  {{2}, 1, 63, 0, 1},      {{1}, 1, 63, 0, 1},
            {{0}, 6, 63, 0, 2},      {{0}, 1, 63, 2, 1}, {{0, 1, 2}, 0, 0, 1, 0}, {{2}, 1, 63, 1, 0},
            {{1}, 1, 63, 1, 0},      {{0}, 1, 63, 1, 0}};
}

// Spectral selection alone: each component's DC in a scan of its own, then
// two bands.
std::vector<DctScanPlan> Bands(int components)
{
    std::vector<DctScanPlan> scans;
    for (int c = 0; c < components; ++c) scans.push_back({{c}, 0, 0, 0, 0});
    for (int c = components - 1; c >= 0; --c) {
        scans.push_back({{c}, 1, 9, 0, 0});
        scans.push_back({{c}, 10, 63, 0, 0});
    }
    return scans;
}

// A sequential scan of each component apart.
std::vector<DctScanPlan> SeparateScans(int components)
{
    std::vector<DctScanPlan> scans;
    for (int c = 0; c < components; ++c) scans.push_back({{c}, 0, 63, 0, 0});
    return scans;
}

// A progression cut short, its first AC coefficients two bits short: the
// library smooths those of each block from the DC of its neighbours.
std::vector<DctScanPlan> ShortProgression(bool colour)
{
    std::vector<DctScanPlan> scans = LibraryProgression(colour);
    scans.resize(colour ? 5 : 3);
    return scans;
}

const std::vector<DctComponentPlan> kGrey{{1, 1, 1}};

std::vector<DctComponentPlan> Ycbcr(int h, int v)
{
    return {{1, h, v}, {2, 1, 1}, {3, 1, 1}};
}

const std::vector<std::uint8_t> kJfif{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0};

std::pair<std::uint8_t, std::vector<std::uint8_t>> Adobe(int transform)
{
    return {0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<std::uint8_t>(transform)}};
}

struct DctCase : vesk::test::NamedCase {
    DctFramePlan plan;
    bool dc_only = false;
    bool stored_rgb = false;  // the file says RGB
};

DctCase Case(const char* name, int columns, int rows, std::vector<DctComponentPlan> components,
             std::vector<DctScanPlan> scans = {}, bool progressive = false, int restart_interval = 0)
{
    DctCase c{{name}, {}};
    c.plan.columns = columns;
    c.plan.rows = rows;
    c.plan.components = std::move(components);
    c.plan.scans = std::move(scans);
    c.plan.progressive = progressive;
    c.plan.restart_interval = restart_interval;
    return c;
}

DctCase With(DctCase c, std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> applications,
             bool stored_rgb = false)
{
    c.plan.applications = std::move(applications);
    c.stored_rgb = stored_rgb;
    return c;
}

DctCase EightBits(DctCase c)
{
    c.plan.precision = 8;
    return c;
}

DctCase DcOnly(DctCase c)
{
    c.dc_only = true;
    return c;
}

class JpegExtendedFrames : public testing::TestWithParam<DctCase> {};

// Written frames of every process, sampling and colour rule decode as
// dcmdjpeg decodes them: where the file does not say RGB, as it decodes
// them when it takes the library's guess of the colour.
TEST_P(JpegExtendedFrames, DecodeAsDcmtk)
{
    const DctCase& c = GetParam();
    const Bytes frame =
        DctFrameWriter().Write(c.plan, FrameQuantisation(c.plan, 2, 1), FrameCoefficients(c.plan, kCommon, c.dc_only));
    CResult result;
    const Words ours = Decode(frame, LayoutOf(c.plan), &result, c.stored_rgb);
    ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    ExpectNotBlank(ours);
    if (!HaveTool("dcmdjpeg")) GTEST_SKIP() << "dcmdjpeg (dcmtk) is not installed";
    const Words reference = DcmtkFrame(frame, LayoutOf(c.plan), c.stored_rgb ? "" : "+cg");
    EXPECT_EQ(ours, reference) << FirstDifference(ours, reference);
}

INSTANTIATE_TEST_SUITE_P(
    JpegExtended, JpegExtendedFrames,
    testing::Values(Case("GreyProgression", 67, 45, kGrey, LibraryProgression(false), true),
                    EightBits(Case("GreyEightBits", 37, 23, kGrey)),
                    EightBits(Case("YcbcrEightBitsProgression", 37, 23, Ycbcr(2, 2), LibraryProgression(true), true)),
                    Case("GreyProgressionRestart", 67, 45, kGrey, LibraryProgression(false), true, 5),
                    Case("GreyBandsRestartEachBlock", 30, 21, kGrey, Bands(1), true, 1),
                    Case("GreyShortProgression", 67, 45, kGrey, ShortProgression(false), true),
                    DcOnly(Case("GreyDcAlone", 41, 27, kGrey, {{{0}, 0, 0, 0, 0}}, true)),
                    DcOnly(Case("GreyEndOfBandRuns", 120, 64, kGrey, LibraryProgression(false), true, 37)),
                    Case("GreySampledFactors", 35, 19, {{1, 2, 2}}, LibraryProgression(false), true, 3),
                    Case("Ycbcr444", 37, 23, Ycbcr(1, 1)), Case("Ycbcr422Restart", 67, 45, Ycbcr(2, 1), {}, false, 4),
                    With(Case("Ycbcr420", 67, 45, Ycbcr(2, 2)), {{0xE0, kJfif}}),
                    Case("Ycbcr420ProgressionRestart", 67, 45, Ycbcr(2, 2), LibraryProgression(true), true, 6),
                    Case("Ycbcr411Bands", 67, 45, Ycbcr(4, 1), Bands(3), true),
                    Case("Ycbcr440SeparateRestart", 37, 30, Ycbcr(1, 2), SeparateScans(3), false, 2),
                    Case("YcbcrShortProgression", 67, 45, Ycbcr(2, 2), ShortProgression(true), true),
                    Case("MixedFactors", 45, 37, {{1, 2, 2}, {2, 1, 2}, {3, 2, 1}}, {}, false, 3),
                    Case("ChromaFullLumaHalf", 45, 37, {{1, 1, 1}, {2, 2, 2}, {3, 1, 1}}),
                    Case("TripleWidth", 50, 20, {{1, 3, 1}, {2, 1, 1}, {3, 1, 1}}, LibraryProgression(true), true),
                    Case("QuadrupleByDouble", 70, 33, {{1, 4, 2}, {2, 1, 1}, {3, 1, 1}}, {}, false, 1),
                    Case("NarrowChroma", 3, 5, Ycbcr(2, 2)), Case("ColourOnePixel", 1, 1, Ycbcr(2, 2)),
                    With(Case("AdobeRgb", 37, 23, Ycbcr(1, 1)), {Adobe(0)}),
                    With(Case("AdobeYcbcr", 37, 23, {{'R', 1, 1}, {'G', 1, 1}, {'B', 1, 1}}), {Adobe(1)}),
                    Case("IdentifiersRgb", 37, 23, {{'R', 1, 1}, {'G', 1, 1}, {'B', 1, 1}}),
                    With(Case("StoredRgb", 37, 23, Ycbcr(2, 1), LibraryProgression(true), true), {{0xE0, kJfif}},
                         true)),
    vesk::test::CaseName());

// The n-th scan header's band and successive approximation byte.
Bytes WithScan(Bytes frame, int n, int start, int end, int approximation)
{
    for (std::size_t i = 0; i + 4 < frame.size(); ++i) {
        if (frame[i] != 0xFF || frame[i + 1] != 0xDA || n-- > 0) continue;
        const std::size_t tail = i + 4 + 1 + 2 * frame[i + 4];
        frame[tail] = static_cast<std::uint8_t>(start);
        frame[tail + 1] = static_cast<std::uint8_t>(end);
        frame[tail + 2] = static_cast<std::uint8_t>(approximation);
        break;
    }
    return frame;
}

std::size_t Find(const Bytes& frame, std::uint8_t marker, std::size_t from = 0)
{
    for (std::size_t i = from; i + 1 < frame.size(); ++i)
        if (frame[i] == 0xFF && frame[i + 1] == marker) return i;
    return frame.size();
}

Bytes Without(const Bytes& frame, std::size_t at)
{
    Bytes b = frame;
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(at);
    b.erase(first, first + 2 + (frame[at + 2] << 8 | frame[at + 3]));
    return b;
}

Bytes With(const Bytes& frame, std::size_t at, std::uint8_t value)
{
    Bytes b = frame;
    b[at] = value;
    return b;
}

Bytes Cut(const Bytes& frame, std::size_t size)
{
    return Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes WriteFrame(const DctFramePlan& plan, DctFrameWriter writer = DctFrameWriter())
{
    return writer.Write(plan, FrameQuantisation(plan, 2, 1), FrameCoefficients(plan, kCommon, false));
}

void ExpectRefused(const std::vector<std::pair<std::string, Bytes>>& frames, const vesk::CFrameLayout& layout)
{
    for (const auto& [name, frame] : frames) {
        SCOPED_TRACE(name);
        CResult result;
        Decode(frame, layout, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
}

// Cut, damaged or foreign frames, and frames of another shape, are refused
// with the one message.
TEST(JpegExtendedDecoder, DamagedFramesAreRefused)
{
    const int columns = 40, rows = 24;
    const vesk::CFrameLayout layout{columns, rows, 1, 16};
    const std::array<int, 64> q = Quantisation(2, 1);
    const DctFramePlan plan = GreyPlan(columns, rows, 4);
    const auto blocks = FrameCoefficients(plan, kCommon, false);
    const Bytes good = DctFrameWriter().Write(plan, {q}, blocks);
    const std::size_t dqt = Find(good, 0xDB), sof = Find(good, 0xC1), dht = Find(good, 0xC4), sos = Find(good, 0xDA),
                      rst = Find(good, 0xD0);
    ASSERT_LT(rst, good.size());
    CResult result;
    const Words expected = ExactFrame(columns, rows, q, blocks[0]);
    EXPECT_LE(Compare(Decode(good, layout, &result), expected).max_difference, 2);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();

    std::vector<std::pair<std::string, Bytes>> bad;
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, dqt + 30, dht + 10, sos + 6, sos + 20, rst,
                            rst + 2, good.size() / 2, good.size() - 3})
        bad.emplace_back("cut at " + std::to_string(cut), Cut(good, cut));
    bad.emplace_back("garbage", Bytes(good.size(), 0x5A));
    bad.emplace_back("no quantisation table", Without(good, dqt));
    bad.emplace_back("no DC table", Without(good, dht));
    bad.emplace_back("no AC table", Without(good, Find(good, 0xC4, dht + 2)));
    bad.emplace_back("no frame header", Without(good, sof));
    bad.emplace_back("a progressive frame of sequential scans", With(good, sof + 1, 0xC2));
    bad.emplace_back("a lossless frame", With(good, sof + 1, 0xC3));
    bad.emplace_back("16 bits", With(good, sof + 4, 16));
    bad.emplace_back("three components", With(good, sof + 9, 3));
    bad.emplace_back("a scan of another component", With(good, sos + 5, 2));
    bad.emplace_back("a quantisation table in slot 4", With(good, dqt + 4, 0x04));
    // One bits alone begin no code of the tables.
    Bytes unknown_code = Cut(good, sos + 10);
    for (int i = 0; i < 64; ++i) unknown_code.insert(unknown_code.end(), {0xFF, 0x00});
    bad.emplace_back("a code not in the table", unknown_code);
    // The last block's last coefficient one place past the block's end.
    auto to_the_end = blocks;
    to_the_end[0].back()[63] = 1;
    DctFrameWriter past_end;
    past_end.LengthenLastRun();
    bad.emplace_back("a coefficient past the block", past_end.Write(plan, {q}, to_the_end));
    Bytes no_restart = good;
    no_restart.erase(no_restart.begin() + static_cast<std::ptrdiff_t>(rst),
                     no_restart.begin() + static_cast<std::ptrdiff_t>(rst + 2));
    bad.emplace_back("a restart marker left out", no_restart);
    ExpectRefused(bad, layout);
    for (const vesk::CFrameLayout& other :
         {vesk::CFrameLayout{columns + 1, rows, 1, 16}, vesk::CFrameLayout{columns, rows - 1, 1, 16},
          vesk::CFrameLayout{columns, rows, 3, 16}, vesk::CFrameLayout{columns, rows, 1, 8}}) {
        SCOPED_TRACE(other.columns * 1000 + other.rows * 10 + other.samples_per_pixel);
        Decode(good, other, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
}

// Progressive frames whose scans break the progression or the frame's
// bounds are refused; each is a good frame (which decodes) but for that.
TEST(JpegExtendedDecoder, HostileProgressionsAreRefused)
{
    DctFramePlan grey = GreyPlan(67, 45, 0);
    grey.progressive = true;
    grey.scans = LibraryProgression(false);
    DctFramePlan colour = grey;
    colour.components = Ycbcr(2, 2);
    colour.scans = LibraryProgression(true);
    colour.restart_interval = 3;
    const Bytes good = WriteFrame(grey), good_colour = WriteFrame(colour);
    CResult result;
    Decode(good, LayoutOf(grey), &result);
    ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    Decode(good_colour, LayoutOf(colour), &result);
    ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();

    auto script = [](DctFramePlan plan, std::vector<DctScanPlan> scans) {
        plan.scans = std::move(scans);
        return WriteFrame(plan);
    };
    const DctScanPlan dc{{0}, 0, 0, 0, 0}, ac{{0}, 1, 63, 0, 0};
    std::vector<std::pair<std::string, Bytes>> bad;
    bad.emplace_back("a band past the block", WithScan(good, 1, 1, 64, 0x02));
    bad.emplace_back("a band that ends before it starts", WithScan(good, 1, 6, 5, 0x02));
    bad.emplace_back("a DC scan with AC coefficients", WithScan(good, 0, 0, 5, 0x01));
    bad.emplace_back("a point transform of 14", WithScan(good, 0, 0, 0, 0x0E));
    bad.emplace_back("a refinement of two bits", WithScan(good, 3, 1, 63, 0x20));
    bad.emplace_back("a refinement of a bit not held back", WithScan(good, 4, 0, 0, 0x21));
    bad.emplace_back("an AC refinement before its first scan", script(grey, {dc, {{0}, 1, 63, 1, 0}}));
    bad.emplace_back("a DC refinement before its first scan", script(grey, {{{0}, 0, 0, 1, 0}}));
    bad.emplace_back("AC coefficients before the DC", script(grey, {ac, dc}));
    bad.emplace_back("a first scan again after its bits", script(grey, {{{0}, 0, 0, 0, 1}, {{0}, 0, 0, 0, 1}}));
    bad.emplace_back("an AC scan of two components", script(colour, {{{0, 1, 2}, 0, 0, 0, 0}, {{0, 1}, 1, 63, 0, 0}}));
    // Each scan costs a pass over its blocks, however short.
    std::vector<DctScanPlan> many{dc};
    many.resize(40, ac);
    bad.emplace_back("40 passes over the blocks", script(grey, many));
    const std::size_t sos = Find(good, 0xDA);
    for (std::size_t cut : {sos + 12, good.size() / 2, good.size() - 40, good.size() - 2})
        bad.emplace_back("cut at " + std::to_string(cut), Cut(good, cut));
    bad.emplace_back("no AC table", Without(good, Find(good, 0xC4, Find(good, 0xC4) + 2)));
    bad.emplace_back("a sampling factor of 0", With(good, Find(good, 0xC2) + 11, 0x01));
    bad.emplace_back("a sampling factor of 5", With(good, Find(good, 0xC2) + 11, 0x51));
    bad.emplace_back("a quantisation table that is not there", With(good, Find(good, 0xC2) + 12, 3));
    ExpectRefused(bad, LayoutOf(grey));

    std::vector<std::pair<std::string, Bytes>> bad_colour;
    const std::size_t rst = Find(good_colour, 0xD0);
    Bytes no_restart = good_colour;
    no_restart.erase(no_restart.begin() + static_cast<std::ptrdiff_t>(rst),
                     no_restart.begin() + static_cast<std::ptrdiff_t>(rst + 2));
    bad_colour.emplace_back("a restart marker left out", no_restart);
    bad_colour.emplace_back("a cut scan", Cut(good_colour, good_colour.size() * 2 / 3));
    DctFramePlan sixteen_blocks = colour;
    sixteen_blocks.components = Ycbcr(4, 4);
    bad_colour.emplace_back("an MCU of 18 blocks", WriteFrame(sixteen_blocks));
    DctFramePlan third = colour;
    third.components = {{1, 3, 1}, {2, 2, 1}, {3, 1, 1}};
    third.scans = Bands(3);
    bad_colour.emplace_back("chroma at two thirds of the width", WriteFrame(third));
    DctFramePlan adobe = colour;
    adobe.applications = {Adobe(2)};
    bad_colour.emplace_back("an Adobe transform of 2", WriteFrame(adobe));
    ExpectRefused(bad_colour, LayoutOf(colour));

    // Frames of another size than the layout's.
    for (const vesk::CFrameLayout& other :
         {vesk::CFrameLayout{68, 45, 1, 16}, vesk::CFrameLayout{67, 44, 1, 16}, vesk::CFrameLayout{67, 45, 3, 16}}) {
        Decode(good, other, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
}

// What the library passes over, and so does the decoder: end-of-band runs
// past the scan's blocks, a restart marker between scans, and a band sent
// again (within the bound of passes), which gives the same coefficients.
TEST(JpegExtendedDecoder, ToleratedProgressionsDecode)
{
    DctFramePlan plan = GreyPlan(67, 45, 0);
    plan.progressive = true;
    plan.scans = LibraryProgression(false);
    const Bytes good = WriteFrame(plan);
    CResult result;
    const Words expected = Decode(good, LayoutOf(plan), &result);
    ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();

    DctFrameWriter long_runs;
    long_runs.LengthenEndRun(1000);
    const Bytes runs_past_the_end = WriteFrame(plan, long_runs);
    ASSERT_NE(runs_past_the_end, good);
    Bytes stray_restart = good;
    const std::size_t second_scan = Find(good, 0xDA, Find(good, 0xDA) + 2);
    stray_restart.insert(stray_restart.begin() + static_cast<std::ptrdiff_t>(second_scan), {0xFF, 0xD3});
    for (const auto& [name, frame] :
         {std::pair<std::string, Bytes>{"end-of-band runs past the scan", runs_past_the_end},
          {"a restart marker between scans", stray_restart}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Decode(frame, LayoutOf(plan), &result), expected);
        EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    }

    DctFramePlan repeated = plan;
    repeated.scans = {{{0}, 0, 0, 0, 0}};
    repeated.scans.resize(21, {{0}, 1, 63, 0, 0});
    DctFramePlan once = repeated;
    once.scans.resize(2);
    const Words twenty_times = Decode(WriteFrame(repeated), LayoutOf(plan), &result);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    EXPECT_EQ(twenty_times, Decode(WriteFrame(once), LayoutOf(plan), &result));
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
}

}  // namespace
