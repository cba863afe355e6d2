// The frame decoders of the compressed transfer syntaxes, JPEG, JPEG-LS and
// JPEG 2000: pydicom's 8-bit JPEG and its JPEG 2000 files decoded here
// against gdcmconv --raw's decompression of them (JPEG's YCbCr turned into RGB
// with the standard formulas), JPEG-LS and JPEG 2000 lossless against their
// uncompressed twin, and damaged frames refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/frame_files.h"
#include "tests/temp_dir.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/image/jpeg2000_decoder.h"
#include "vesk/image/jpeg_decoder.h"
#include "vesk/image/jpeg_ls_decoder.h"
#include "vesk/image/messages.h"
#include "vesk/image/ybr_full.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using vesk::test::kPydicomFiles;
using vesk::test::ReadFirstFrame;

struct Decoded {
    vesk::CFrameLayout layout;
    std::vector<std::uint8_t> frame;  // the compressed frame
    CResult result;
    Bytes samples;
};

Decoded DecodeFirstFrame(const std::string& path, const vesk::CFrameDecoder& decoder)
{
    vesk::test::FirstFrame first;
    EXPECT_TRUE(ReadFirstFrame(path, first));
    Decoded d;
    d.layout = first.layout;
    d.frame = first.samples;
    d.samples.assign(d.layout.SampleBytes(), 0);
    d.result = decoder.Decode(d.frame.data(), d.frame.size(), d.layout, d.samples.data());
    return d;
}

// Sample for sample what gdcmconv --raw gives, lossy codecs too: both sides
// decode with the same Debian libraries. gdcmconv keeps a JPEG's YCbCr
// samples as they are (YBR_FULL), turned into RGB here with the standard
// formulas, and gives RGB for everything else.
TEST(CompressedFrames, PydicomFilesAsGdcmDecompressesThem)
{
    if (!vesk::test::HaveTool("gdcmconv")) GTEST_SKIP() << "gdcmconv (libgdcm-tools) is not installed";
    const vesk::CJpegDecoder jpeg_ycbcr(false), jpeg_rgb(true);
    const vesk::CJpeg2000Decoder jpeg2000;
    const struct {
        const char* name;
        const vesk::CFrameDecoder& decoder;
        bool reference_ycbcr;  // gdcm's samples are YCbCr, ours RGB
    } cases[] = {{"SC_rgb_jpeg_dcmtk.dcm", jpeg_ycbcr, true},
                 {"SC_rgb_small_odd_jpeg.dcm", jpeg_ycbcr, true},
                 {"SC_rgb_dcmtk_+eb+cy+s2.dcm", jpeg_ycbcr, true},
                 {"SC_jpeg_no_color_transform.dcm", jpeg_rgb, false},
                 {"693_J2KI.dcm", jpeg2000, false},
                 {"JPEG2000.dcm", jpeg2000, false},
                 {"GDCMJ2K_TextGBR.dcm", jpeg2000, false},
                 {"SC_rgb_gdcm_KY.dcm", jpeg2000, false}};
    vesk::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(kPydicomFiles) + c.name;
        CDicomFile probe;
        if (probe.Load(path.c_str()).IsError()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
        const Decoded d = DecodeFirstFrame(path, c.decoder);
        ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();

        const std::string raw = (dir.path() / "raw.dcm").string();
        ASSERT_EQ(std::system(("gdcmconv --raw '" + path + "' '" + raw + "'").c_str()), 0);
        vesk::test::FirstFrame reference;
        ASSERT_TRUE(ReadFirstFrame(raw, reference));
        Bytes& expected = reference.samples;
        ASSERT_EQ(expected.size(), d.samples.size());
        if (c.reference_ycbcr) vesk::YbrFullToRgb(expected.data(), expected.size() / 3);
        EXPECT_EQ(d.samples, expected);
    }
}

// Cut or damaged frames, and frames of another shape, are refused.
TEST(JpegDecoder, DamagedFramesAreRefused)
{
    const std::string path = std::string(kPydicomFiles) + "SC_rgb_jpeg_dcmtk.dcm";
    CDicomFile probe;
    if (probe.Load(path.c_str()).IsError()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
    const Decoded good = DecodeFirstFrame(path, vesk::CJpegDecoder());
    ASSERT_TRUE(good.result.IsSuccess());
    Bytes samples(good.layout.SampleBytes());
    // Every cut before the end-of-image marker.
    for (std::size_t cut = 0; cut + 2 < good.frame.size(); ++cut) {
        const CResult r = vesk::CJpegDecoder().Decode(good.frame.data(), cut, good.layout, samples.data());
        ASSERT_EQ(r.GetFirstMessage(), vesk::text::kUndecodableFrame) << "cut at " << cut;
    }
    vesk::CFrameLayout other = good.layout;
    other.columns += 1;
    EXPECT_EQ(
        vesk::CJpegDecoder().Decode(good.frame.data(), good.frame.size(), other, samples.data()).GetFirstMessage(),
        vesk::text::kUndecodableFrame);
    Bytes garbage(good.frame.size(), 0x5A);
    EXPECT_EQ(
        vesk::CJpegDecoder().Decode(garbage.data(), garbage.size(), good.layout, samples.data()).GetFirstMessage(),
        vesk::text::kUndecodableFrame);
}

// Lossless JPEG-LS and JPEG 2000 give the uncompressed twin, sample for
// sample; a frame cut short or of another shape is refused.
TEST(CompressedFrames, LosslessFramesEqualTheirTwin)
{
    vesk::test::FirstFrame twin;
    if (!ReadFirstFrame(std::string(kPydicomFiles) + "MR_small.dcm", twin))
        GTEST_SKIP() << "python3-pydicom's test files are not installed";
    const vesk::CJpegLsDecoder jpeg_ls;
    const vesk::CJpeg2000Decoder jpeg2000;
    const struct {
        const char* name;
        const vesk::CFrameDecoder& decoder;
    } cases[] = {{"MR_small_jpeg_ls_lossless.dcm", jpeg_ls}, {"MR_small_jp2klossless.dcm", jpeg2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeFirstFrame(std::string(kPydicomFiles) + c.name, c.decoder);
        ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
        EXPECT_EQ(d.samples, twin.samples);

        Bytes samples(d.layout.SampleBytes());
        // Every cut before the end-of-image or end-of-codestream marker.
        for (std::size_t cut = 0; cut + 2 < d.frame.size(); ++cut) {
            ASSERT_EQ(c.decoder.Decode(d.frame.data(), cut, d.layout, samples.data()).GetFirstMessage(),
                      vesk::text::kUndecodableFrame)
                << "cut at " << cut;
        }
        const vesk::CFrameLayout l = d.layout;
        for (const vesk::CFrameLayout& other : {vesk::CFrameLayout{l.columns, l.rows - 1, 1, l.bits_allocated},
                                                vesk::CFrameLayout{l.columns + 1, l.rows, 1, l.bits_allocated},
                                                vesk::CFrameLayout{l.columns, l.rows, 3, l.bits_allocated},
                                                vesk::CFrameLayout{l.columns, l.rows, 1, 8}}) {
            EXPECT_EQ(c.decoder.Decode(d.frame.data(), d.frame.size(), other, samples.data()).GetFirstMessage(),
                      vesk::text::kUndecodableFrame);
        }
    }
}

}  // namespace
