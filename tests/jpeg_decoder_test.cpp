// The 8-bit JPEG decoder: dcmcjpeg's extended and progressive frames give
// the samples of its baseline frames of the same image (the coefficients are
// the same, only their coding differs) and of dcmdjpeg's decompression;
// frames split over fragments without an offset table give those of the
// file of one fragment a frame; and hostile frames are refused: damaged
// data, too many scans, a frame whose buffers outgrow its samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/frame_files.h"
#include "tests/temp_dir.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/image/frame_starts.h"
#include "vesk/image/jpeg_decoder.h"
#include "vesk/image/messages.h"
#include "vesk/image/pixel_source.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using vesk::test::HaveTool;
using vesk::test::kPydicomFiles;

bool Succeeds(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Every frame of a file as the viewer's pixel source gives it.
std::vector<Bytes> DisplayFrames(const std::string& path)
{
    CDicomFile file;
    if (file.Load(path.c_str()).IsError()) {
        ADD_FAILURE() << path << " cannot be read";
        return {};
    }
    vesk::CPixelSource pixels;
    const CResult open = pixels.Open(file.GetRoot());
    EXPECT_TRUE(open.IsSuccess()) << path << ": " << open.GetFirstMessage();
    std::vector<Bytes> frames;
    for (int i = 0; open.IsSuccess() && i < pixels.GetFrameCount(); ++i) {
        Bytes samples(pixels.GetDisplayLayout().frame.SampleBytes());
        const CResult read = pixels.ReadFrame(i, samples.data(), samples.size());
        EXPECT_TRUE(read.IsSuccess()) << path << ", frame " << i << ": " << read.GetFirstMessage();
        frames.push_back(std::move(samples));
    }
    return frames;
}

// The start-of-frame marker of a file's first JPEG frame (0xC0 baseline,
// 0xC1 extended, 0xC2 progressive), found segment by segment; 0 for none.
int FrameMarker(const std::string& path)
{
    vesk::test::FirstFrame first;
    if (!vesk::test::ReadFirstFrame(path, first)) return 0;
    const Bytes& b = first.samples;
    for (std::size_t at = 2; at + 4 <= b.size() && b[at] == 0xFF; at += 2 + (b[at + 2] << 8 | b[at + 3])) {
        const int marker = b[at + 1];
        if (marker >= 0xC0 && marker <= 0xC2) return marker;
    }
    return 0;
}

// Debian's pydicom files of 8-bit samples, plain, to be compressed here:
// RGB, RGB of odd size, grey (deflated), and RGB of two frames (RLE,
// decompressed first).
struct Source {
    const char* name;
    bool rle;
};
constexpr Source kSources[] = {{"SC_rgb_jpeg_dcmd.dcm", false},
                               {"SC_rgb_small_odd.dcm", false},
                               {"image_dfl.dcm", false},
                               {"SC_rgb_rle_2frame.dcm", true}};

// The plain file of a source, in `dir`; empty when there is none.
std::string PlainSource(const Source& source, const vesk::test::TempDir& dir)
{
    const std::string path = std::string(kPydicomFiles) + source.name;
    if (!source.rle) return path;
    const std::string plain = (dir.path() / "plain.dcm").string();
    return Succeeds("dcmdrle '" + path + "' '" + plain + "'") ? plain : std::string();
}

bool HavePydicomFiles()
{
    CDicomFile probe;
    return probe.Load((std::string(kPydicomFiles) + kSources[0].name).c_str()).IsSuccess();
}

TEST(JpegDecoder, ExtendedAndProgressiveAsBaselineAndAsDcmdjpeg)
{
    if (!HaveTool("dcmcjpeg")) GTEST_SKIP() << "dcmcjpeg (dcmtk) is not installed";
    if (!HavePydicomFiles()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
    const struct {
        const char* option;
        int marker;
    } processes[] = {{"+ee", 0xC1}, {"+ep", 0xC2}};
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        vesk::test::TempDir dir;
        const std::string plain = PlainSource(source, dir);
        ASSERT_FALSE(plain.empty());
        const std::string baseline = (dir.path() / "baseline.dcm").string();
        ASSERT_TRUE(Succeeds("dcmcjpeg +eb '" + plain + "' '" + baseline + "'"));
        ASSERT_EQ(FrameMarker(baseline), 0xC0);
        const std::vector<Bytes> expected = DisplayFrames(baseline);
        ASSERT_FALSE(expected.empty());
        for (const auto& process : processes) {
            SCOPED_TRACE(process.option);
            const std::string compressed = (dir.path() / "compressed.dcm").string();
            const std::string peer = (dir.path() / "peer.dcm").string();
            ASSERT_TRUE(Succeeds(std::string("dcmcjpeg ") + process.option + " '" + plain + "' '" + compressed + "'"));
            ASSERT_EQ(FrameMarker(compressed), process.marker);
            ASSERT_TRUE(Succeeds("dcmdjpeg '" + compressed + "' '" + peer + "'"));
            const std::vector<Bytes> frames = DisplayFrames(compressed);
            EXPECT_EQ(frames, expected);
            EXPECT_EQ(frames, DisplayFrames(peer));
        }
    }
}

// A progressive frame cut anywhere before its end-of-image marker is
// refused, not shown with the scans it lacks.
TEST(JpegDecoder, CutProgressiveFramesAreRefused)
{
    if (!HaveTool("dcmcjpeg")) GTEST_SKIP() << "dcmcjpeg (dcmtk) is not installed";
    if (!HavePydicomFiles()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
    vesk::test::TempDir dir;
    const std::string progressive = (dir.path() / "progressive.dcm").string();
    ASSERT_TRUE(Succeeds("dcmcjpeg +ep '" + std::string(kPydicomFiles) + kSources[0].name + "' '" + progressive + "'"));
    vesk::test::FirstFrame first;
    ASSERT_TRUE(vesk::test::ReadFirstFrame(progressive, first));
    const Bytes& frame = first.samples;
    const vesk::CJpegDecoder decoder;
    Bytes samples(first.layout.SampleBytes());
    ASSERT_TRUE(decoder.Decode(frame.data(), frame.size(), first.layout, samples.data()).IsSuccess());
    for (std::size_t cut = 0; cut + 2 < frame.size(); ++cut) {
        ASSERT_EQ(decoder.Decode(frame.data(), cut, first.layout, samples.data()).GetFirstMessage(),
                  vesk::text::kUndecodableFrame)
            << "cut at " << cut;
    }
}

// A JPEG frame of grey samples whose coefficients are all 0, so that every
// sample is 128: baseline, one scan; progressive, a scan of the DC
// coefficients and `scans` - 1 of the AC coefficients 1 to 63, each block one
// bit of each scan (a DC difference of 0, an end of block).
Bytes FlatFrame(int columns, int rows, bool progressive, int scans = 1)
{
    Bytes b = {0xFF, 0xD8};
    const auto segment = [&b](std::uint8_t marker, const Bytes& body) {
        const std::size_t length = body.size() + 2;
        b.insert(b.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        b.insert(b.end(), body.begin(), body.end());
    };
    Bytes quantization(65, 1);
    quantization[0] = 0;  // table 0 of 8-bit entries
    segment(0xDB, quantization);
    segment(progressive ? 0xC2 : 0xC0,
            {8, static_cast<std::uint8_t>(rows >> 8), static_cast<std::uint8_t>(rows),
             static_cast<std::uint8_t>(columns >> 8), static_cast<std::uint8_t>(columns), 1, 1, 0x11, 0});
    // DC and AC table 0, each of one code of one bit: symbol 0.
    Bytes huffman;
    for (const std::uint8_t table : {0x00, 0x10}) {
        huffman.push_back(table);
        huffman.push_back(1);
        huffman.insert(huffman.end(), 15, 0);
        huffman.push_back(0);
    }
    segment(0xC4, huffman);
    const std::size_t blocks = static_cast<std::size_t>((columns + 7) / 8) * static_cast<std::size_t>((rows + 7) / 8);
    const std::size_t bits = progressive ? blocks : 2 * blocks;
    for (int scan = 0; scan < scans; ++scan) {
        const bool dc = scan == 0;
        const std::uint8_t first = dc ? 0 : 1, last = progressive && dc ? 0 : 63;
        segment(0xDA, {1, 1, 0x00, first, last, 0});
        b.insert(b.end(), bits / 8, 0x00);
        if (bits % 8) b.push_back(static_cast<std::uint8_t>(0xFF >> (bits % 8)));
    }
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// Whether the frame decodes to samples of 128 alone.
bool DecodesFlat(const Bytes& frame, const vesk::CFrameLayout& layout)
{
    Bytes samples(layout.SampleBytes(), 0);
    return vesk::CJpegDecoder().Decode(frame.data(), frame.size(), layout, samples.data()).IsSuccess() &&
           std::all_of(samples.begin(), samples.end(), [](std::uint8_t s) { return s == 128; });
}

// Scans that go over the frame's blocks up to 32 times in all are decoded;
// one more pass, and the frame is refused.
TEST(JpegDecoder, FramesWhoseScansGoOverTheBlocksMoreThan32TimesAreRefused)
{
    const vesk::CFrameLayout layout{24, 16, 1, 8};
    EXPECT_TRUE(DecodesFlat(FlatFrame(24, 16, false), layout));
    for (const int scans : {2, 32}) EXPECT_TRUE(DecodesFlat(FlatFrame(24, 16, true, scans), layout)) << scans;
    const Bytes hostile = FlatFrame(24, 16, true, 33);
    Bytes samples(layout.SampleBytes());
    EXPECT_EQ(vesk::CJpegDecoder().Decode(hostile.data(), hostile.size(), layout, samples.data()).GetFirstMessage(),
              vesk::text::kUndecodableFrame);
}

// A progressive frame keeps every coefficient until its last scan, 2 bytes a
// sample: libjpeg may hold them besides the frame and its margin, so a frame
// whose coefficients outgrow the margin decodes as its baseline twin does.
TEST(JpegDecoder, ProgressiveFramesWhoseCoefficientsOutgrowTheMarginDecode)
{
    const int columns = 8192, rows = 10240;  // 80 MiB of samples, 160 of coefficients
    const vesk::CFrameLayout layout{columns, rows, 1, 8};
    EXPECT_TRUE(DecodesFlat(FlatFrame(columns, rows, false), layout));
    EXPECT_TRUE(DecodesFlat(FlatFrame(columns, rows, true, 2), layout));
}

// pydicom rewrites dcmcjpeg's progressive file of two frames with each
// frame over three fragments and an empty offset table: its frames are
// found by their start-of-image markers, and decode as the original's.
TEST(JpegDecoder, FramesSplitOverFragmentsAsTheFileOfOneFragmentAFrame)
{
    if (!HaveTool("dcmcjpeg") || !HaveTool("dcmdrle")) GTEST_SKIP() << "dcmtk is not installed";
    if (!HavePydicomFiles()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
    if (!Succeeds("/usr/bin/python3 -c 'import pydicom' 2>/dev/null"))
        GTEST_SKIP() << "python3-pydicom is not installed";
    vesk::test::TempDir dir;
    const std::string plain = PlainSource(kSources[3], dir);
    const std::string whole = (dir.path() / "whole.dcm").string();
    const std::string split = (dir.path() / "split.dcm").string();
    ASSERT_TRUE(Succeeds("dcmcjpeg +ep '" + plain + "' '" + whole + "'"));
    ASSERT_TRUE(Succeeds("/usr/bin/python3 '" VESK_SPLIT_FRAGMENTS "' '" + whole + "' '" + split + "' 3"));

    CDicomFile file;
    ASSERT_TRUE(file.Load(split.c_str()).IsSuccess());
    vesk::CEncapsulatedFrames frames;
    ASSERT_TRUE(frames.Read(file.GetRoot(), vesk::OpensJpegFrame).IsSuccess());
    ASSERT_EQ(frames.GetFrameCount(), 2);
    EXPECT_EQ(frames.GetFragments(0).size(), 3u);
    EXPECT_EQ(frames.GetFragments(1).size(), 3u);

    const std::vector<Bytes> expected = DisplayFrames(whole);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(DisplayFrames(split), expected);
}

}  // namespace
