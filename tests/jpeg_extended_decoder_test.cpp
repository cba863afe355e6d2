// 12-bit JPEG extended frames: pydicom's files and dcmcjpeg's encodings of
// generated images (sizes down to 1 x 1, qualities, several frames) against
// dcmdjpeg's decompression, through the pixel source; frames written here
// with restart intervals, 16-bit quantisation tables and long zero runs
// against the exact transform of their coefficients and against dcmdjpeg;
// and damaged frames refused.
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

#include "dicom/dicom_file.h"
#include "image/jpeg_extended_decoder.h"
#include "image/messages.h"
#include "image/pixel_source.h"
#include "tests/frame_files.h"
#include "tests/generated_image.h"
#include "tests/jpeg_bit_writer.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<int>;

using vesk::test::HaveTool;
using vesk::test::kPydicomFiles;

// A grey secondary capture file of 12 bits in 16: the frames' samples one
// after the other, or, with `jpeg`, that one frame encapsulated.
void WriteGreyFile(const std::string& path, int columns, int rows, int frames, const Words& samples,
                   const Bytes* jpeg = nullptr)
{
    vesk::test::Image image{{vesk::CFrameLayout{columns, rows, 1, 16}, 12, {}}};
    for (int v : samples)
        image.samples.insert(image.samples.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    vesk::test::WriteImageFile(path, image, jpeg, "1.2.840.10008.1.2.4.51", frames);
}

// Every frame of a file through the pixel source, 16-bit samples as words;
// empty when the file does not open or a frame does not decode.
std::vector<Words> ReadFrames(const std::string& path)
{
    CDicomFile file;
    vesk::CPixelSource pixels;
    if (file.Load(path.c_str()).IsError() || pixels.Open(file.GetRoot()).IsError() ||
        pixels.GetDescription().bits_allocated != 16)
        return {};
    std::vector<Words> frames;
    Bytes bytes(pixels.GetDisplayLayout().frame.SampleBytes());
    for (int i = 0; i < pixels.GetFrameCount(); ++i) {
        if (pixels.ReadFrame(i, bytes.data()).IsError()) return {};
        Words words(bytes.size() / 2);
        for (std::size_t k = 0; k < words.size(); ++k) words[k] = bytes[2 * k] | bytes[2 * k + 1] << 8;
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

// Decodes `path` with the pixel source and with dcmdjpeg; every sample of
// every frame agrees within one level (the two inverse DCTs round apart),
// and the frames of more than a sample are not blank.
void ExpectAsDcmtk(const std::string& path, const vesk::test::TempDir& dir, std::size_t frames)
{
    const std::string raw = (dir.path() / "raw.dcm").string();
    ASSERT_EQ(std::system(("dcmdjpeg -q '" + path + "' '" + raw + "'").c_str()), 0);
    const std::vector<Words> ours = ReadFrames(path), reference = ReadFrames(raw);
    ASSERT_EQ(ours.size(), frames);
    ASSERT_EQ(reference.size(), frames);
    for (std::size_t f = 0; f < frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(ours[f].size(), reference[f].size());
        const Agreement agreement = Compare(ours[f], reference[f]);
        EXPECT_GE(agreement.within_one, 1.0);
        EXPECT_LE(agreement.max_difference, 1);
        const std::string frame = std::filesystem::path(path).filename().string() + " frame " + std::to_string(f);
        testing::Test::RecordProperty(frame + " within one", std::to_string(agreement.within_one));
        testing::Test::RecordProperty(frame + " max difference", agreement.max_difference);
        if (ours[f].size() > 1) {
            EXPECT_NE(*std::max_element(ours[f].begin(), ours[f].end()),
                      *std::min_element(ours[f].begin(), ours[f].end()));
        }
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

// A moving disc on ramps, with noise and a few sharp edges: what dcmcjpeg
// compresses the way it would a scan.
Words Picture(int columns, int rows, int frames)
{
    Words samples;
    std::uint32_t noise = 2024;
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int dx = x - columns / 3 - 5 * f, dy = y - rows / 2;
                int v = 300 + x * 2500 / columns + y * 900 / rows + static_cast<int>(noise >> 26);
                if (dx * dx + dy * dy < columns * rows / 16) v = 3900 - (dx * dx + dy * dy) % 700;
                if (x % 37 == 11) v = 0;
                samples.push_back(std::clamp(v, 0, 4095));
            }
        }
    }
    return samples;
}

struct DcmtkCase : vesk::test::NamedCase {
    int columns;
    int rows;
    int frames;
    int quality;
};

class JpegExtendedDcmtk : public testing::TestWithParam<DcmtkCase> {};

TEST_P(JpegExtendedDcmtk, DecodesAsDcmtk)
{
    const DcmtkCase& c = GetParam();
    if (!HaveTool("dcmcjpeg") || !HaveTool("dcmdjpeg")) GTEST_SKIP() << "dcmcjpeg and dcmdjpeg (dcmtk) are missing";
    vesk::test::TempDir dir;
    const std::string in = (dir.path() / "in.dcm").string(), out = (dir.path() / "out.dcm").string();
    WriteGreyFile(in, c.columns, c.rows, c.frames, Picture(c.columns, c.rows, c.frames));
    ASSERT_EQ(std::system(("dcmcjpeg -q +ee +q " + std::to_string(c.quality) + " '" + in + "' '" + out + "'").c_str()),
              0);
    ExpectAsDcmtk(out, dir, static_cast<std::size_t>(c.frames));
}

INSTANTIATE_TEST_SUITE_P(JpegExtended, JpegExtendedDcmtk,
                         testing::Values(DcmtkCase{{"OnePixel"}, 1, 1, 1, 90}, DcmtkCase{{"Odd7x5"}, 7, 5, 1, 75},
                                         DcmtkCase{{"Odd37x23Q50"}, 37, 23, 1, 50},
                                         DcmtkCase{{"Square64Q100"}, 64, 64, 1, 100},
                                         DcmtkCase{{"Wide255x131Q90"}, 255, 131, 1, 90},
                                         DcmtkCase{{"Tall9x300Q20"}, 9, 300, 1, 20},
                                         DcmtkCase{{"ThreeFrames"}, 120, 88, 3, 85}),
                         vesk::test::CaseName());

// A frame written here from blocks of quantised coefficients (zigzag order):
// DC codes of 5 bits and AC codes of 8, for every run and category up to 14;
// a restart marker after each `restart_interval` blocks; the quantisation
// table with 16-bit entries when any is past 255.
class FrameWriter : vesk::test::JpegBitWriter {
public:
    using Block = std::array<int, 64>;

    // For damaged frames: the zeros before the last coefficient of the last
    // block one more.
    void LengthenLastRun() { lengthen_last_run_ = true; }

    Bytes Write(int columns, int rows, const std::array<int, 64>& quantisation, const std::vector<Block>& blocks,
                int restart_interval)
    {
        Start();
        const bool wide = *std::max_element(quantisation.begin(), quantisation.end()) > 255;
        Bytes dqt{static_cast<std::uint8_t>(wide ? 0x10 : 0x00)};
        for (int q : quantisation) {
            if (wide) dqt.push_back(High(q));
            dqt.push_back(Low(q));
        }
        Segment(0xDB, dqt);
        Segment(0xC1, {12, High(rows), Low(rows), High(columns), Low(columns), 1, 1, 0x11, 0});
        Bytes dc{0x00, 0, 0, 0, 0, 16};
        dc.resize(17);
        for (std::uint8_t s = 0; s < 16; ++s) dc.push_back(s);
        Segment(0xC4, dc);
        Bytes ac{0x10, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(AcSymbols().size())};
        ac.resize(17);
        ac.insert(ac.end(), AcSymbols().begin(), AcSymbols().end());
        Segment(0xC4, ac);
        if (restart_interval > 0) Segment(0xDD, {High(restart_interval), Low(restart_interval)});
        Segment(0xDA, {1, 1, 0x00, 0, 63, 0});
        int predictor = 0, marker = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            if (restart_interval > 0 && b > 0 && b % static_cast<std::size_t>(restart_interval) == 0) {
                Restart(marker++);
                predictor = 0;
            }
            const Block& block = blocks[b];
            const int difference = block[0] - predictor;
            predictor = block[0];
            const int category = Category(difference);
            Put(static_cast<unsigned>(category), 5);
            PutExtra(difference, category);
            int run = 0;
            for (int k = 1; k < 64; ++k) {
                if (block[static_cast<std::size_t>(k)] == 0) {
                    ++run;
                    continue;
                }
                if (lengthen_last_run_ && b + 1 == blocks.size() && k == 63) ++run;
                for (; run >= 16; run -= 16) PutAc(0xF0);
                const int value = block[static_cast<std::size_t>(k)];
                PutAc(run << 4 | Category(value));
                PutExtra(value, Category(value));
                run = 0;
            }
            if (run > 0) PutAc(0x00);
        }
        return End();
    }

private:
    // The end of block, sixteen zeros, and every run with categories 1 to 14.
    static const Bytes& AcSymbols()
    {
        static const Bytes symbols = [] {
            Bytes s{0x00, 0xF0};
            for (int run = 0; run < 16; ++run)
                for (int category = 1; category <= 14; ++category)
                    s.push_back(static_cast<std::uint8_t>(run << 4 | category));
            return s;
        }();
        return symbols;
    }

    static int Category(int value)
    {
        int category = 0;
        while ((std::abs(value) >> category) != 0) ++category;
        return category;
    }

    // An AC symbol's code: its index among the codes of 8 bits.
    void PutAc(int symbol)
    {
        const Bytes& symbols = AcSymbols();
        Put(static_cast<unsigned>(std::find(symbols.begin(), symbols.end(), symbol) - symbols.begin()), 8);
    }

    bool lengthen_last_run_ = false;
};

constexpr std::array<int, 64> kZigzag{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The frame the blocks stand for, by the transform's definition in double
// precision: rounded, shifted by 2048 and clamped to 12 bits.
Words ExactFrame(int columns, int rows, const std::array<int, 64>& quantisation,
                 const std::vector<FrameWriter::Block>& blocks)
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
std::vector<FrameWriter::Block> Coefficients(std::size_t count, const Amplitudes& amplitudes, bool dc_only)
{
    std::vector<FrameWriter::Block> blocks(count);
    std::uint32_t noise = 77;
    auto next = [&noise](int limit) {
        noise = noise * 1103515245u + 12345u;
        return static_cast<int>(noise >> 16 & 0x7FFF) % (2 * limit + 1) - limit;
    };
    int dc = 0;
    for (FrameWriter::Block& block : blocks) {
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

Words Decode(const Bytes& frame, const vesk::CFrameLayout& layout, CResult* result)
{
    Bytes samples(layout.SampleBytes(), 0xEE);
    *result = vesk::CJpegExtendedDecoder().Decode(frame.data(), frame.size(), layout, samples.data());
    Words words(samples.size() / 2);
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = samples[2 * k] | samples[2 * k + 1] << 8;
    return words;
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

// A frame written here decodes within one level of its exact transform
// (ties of rounding apart, exactly), and so does dcmdjpeg's decompression
// of it, which vouches for the writer.
TEST_P(JpegExtendedWritten, DecodesAsTheTransformAndAsDcmtk)
{
    const WrittenCase& c = GetParam();
    const std::array<int, 64> q = Quantisation(c.base, c.slope);
    const auto blocks =
        Coefficients(static_cast<std::size_t>((c.columns + 7) / 8 * ((c.rows + 7) / 8)), c.amplitudes, c.dc_only);
    const Bytes frame = FrameWriter().Write(c.columns, c.rows, q, blocks, c.restart_interval);
    const Words exact = ExactFrame(c.columns, c.rows, q, blocks);
    CResult result;
    const Words ours = Decode(frame, vesk::CFrameLayout{c.columns, c.rows, 1, 16}, &result);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
    EXPECT_LE(Compare(ours, exact).max_difference, 1);
    EXPECT_GE(Compare(ours, exact).within_one, 1.0);

    if (!HaveTool("dcmdjpeg")) GTEST_SKIP() << "dcmdjpeg (dcmtk) is not installed";
    vesk::test::TempDir dir;
    const std::string in = (dir.path() / "in.dcm").string(), out = (dir.path() / "out.dcm").string();
    WriteGreyFile(in, c.columns, c.rows, 1, {}, &frame);
    ASSERT_EQ(std::system(("dcmdjpeg -q '" + in + "' '" + out + "'").c_str()), 0);
    const std::vector<Words> reference = ReadFrames(out);
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_GE(Compare(reference[0], exact).within_one, 0.999);
}

INSTANTIATE_TEST_SUITE_P(JpegExtended, JpegExtendedWritten,
                         testing::Values(WrittenCase{{"Sparse"}, 43, 21, 2, 1, 0, kCommon, false},
                                         WrittenCase{{"RestartEachBlock"}, 24, 16, 3, 0, 1, kCommon, false},
                                         WrittenCase{{"RestartOddInterval"}, 61, 30, 1, 2, 5, kCommon, false},
                                         WrittenCase{{"WideTable"}, 33, 17, 200, 40, 0, kFine, false},
                                         WrittenCase{{"DcOnlyRestart"}, 50, 9, 8, 0, 3, kCommon, true}),
                         vesk::test::CaseName());

// Cut, damaged or foreign frames, and frames of another shape, are refused
// with the one message.
TEST(JpegExtendedDecoder, DamagedFramesAreRefused)
{
    const int columns = 40, rows = 24;
    const vesk::CFrameLayout layout{columns, rows, 1, 16};
    const std::array<int, 64> q = Quantisation(2, 1);
    const auto blocks = Coefficients(15, kCommon, false);
    const Bytes good = FrameWriter().Write(columns, rows, q, blocks, 4);
    auto find = [&good](std::uint8_t marker, std::size_t from = 0) {
        for (std::size_t i = from; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] == marker) return i;
        return good.size();
    };
    const std::size_t dqt = find(0xDB), sof = find(0xC1), dht = find(0xC4), sos = find(0xDA), rst = find(0xD0);
    ASSERT_LT(rst, good.size());
    CResult result;
    const Words expected = ExactFrame(columns, rows, q, blocks);
    EXPECT_LE(Compare(Decode(good, layout, &result), expected).max_difference, 1);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();

    auto without = [&good](std::size_t at) {
        Bytes b = good;
        const auto first = b.begin() + static_cast<std::ptrdiff_t>(at);
        b.erase(first, first + 2 + (good[at + 2] << 8 | good[at + 3]));
        return b;
    };
    auto with = [&good](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    std::vector<std::pair<std::string, Bytes>> bad;
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{2}, dqt + 30, dht + 10, sos + 6, sos + 20, rst,
                            rst + 2, good.size() / 2, good.size() - 3})
        bad.emplace_back("cut at " + std::to_string(cut),
                         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    bad.emplace_back("garbage", Bytes(good.size(), 0x5A));
    bad.emplace_back("no quantisation table", without(dqt));
    bad.emplace_back("no DC table", without(dht));
    bad.emplace_back("no AC table", without(find(0xC4, dht + 2)));
    bad.emplace_back("no frame header", without(sof));
    bad.emplace_back("a progressive frame", with(sof + 1, 0xC2));
    bad.emplace_back("a lossless frame", with(sof + 1, 0xC3));
    bad.emplace_back("16 bits", with(sof + 4, 16));
    bad.emplace_back("three components", with(sof + 9, 3));
    bad.emplace_back("a scan of another component", with(sos + 5, 2));
    bad.emplace_back("a quantisation table in slot 4", with(dqt + 4, 0x04));
    // One bits alone begin no code of the tables.
    Bytes unknown_code(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sos + 10));
    for (int i = 0; i < 64; ++i) unknown_code.insert(unknown_code.end(), {0xFF, 0x00});
    bad.emplace_back("a code not in the table", unknown_code);
    // The last block's last coefficient one place past the block's end.
    std::vector<FrameWriter::Block> to_the_end = blocks;
    to_the_end.back()[63] = 1;
    FrameWriter past_end;
    past_end.LengthenLastRun();
    bad.emplace_back("a coefficient past the block", past_end.Write(columns, rows, q, to_the_end, 4));
    Bytes no_restart = good;
    no_restart.erase(no_restart.begin() + static_cast<std::ptrdiff_t>(rst),
                     no_restart.begin() + static_cast<std::ptrdiff_t>(rst + 2));
    bad.emplace_back("a restart marker left out", no_restart);
    for (const auto& [name, frame] : bad) {
        SCOPED_TRACE(name);
        Decode(frame, layout, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
    for (const vesk::CFrameLayout& other :
         {vesk::CFrameLayout{columns + 1, rows, 1, 16}, vesk::CFrameLayout{columns, rows - 1, 1, 16},
          vesk::CFrameLayout{columns, rows, 3, 16}, vesk::CFrameLayout{columns, rows, 1, 8}}) {
        SCOPED_TRACE(other.columns * 1000 + other.rows * 10 + other.samples_per_pixel);
        Decode(good, other, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
}

}  // namespace
