// JPEG frames: pydicom's 8-bit JPEG files decoded here against gdcmconv
// --raw's decompression of them (YCbCr turned into RGB with the standard
// formulas), JPEG-LS lossless against its uncompressed twin, and damaged
// frames refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dicom/dicom_file.h"
#include "dicom/encapsulated_frames.h"
#include "image/jpeg_decoder.h"
#include "image/jpeg_ls_decoder.h"
#include "image/messages.h"
#include "tests/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char kPydicomFiles[] = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

int Word(CDicomFile& file, std::uint16_t element)
{
    const CElement* e = file.GetRoot()->SearchElement(0x0028, element);
    return e && e->GetLength() >= 2 ? e->GetValue()[0] | e->GetValue()[1] << 8 : 0;
}

// YCbCr (full range) to RGB, PS3.3 C.7.6.3.1.2.
Bytes ToRgb(const Bytes& ycbcr)
{
    Bytes rgb(ycbcr.size());
    auto clamp = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (std::size_t i = 0; i + 2 < ycbcr.size(); i += 3) {
        const double y = ycbcr[i], cb = ycbcr[i + 1] - 128.0, cr = ycbcr[i + 2] - 128.0;
        rgb[i] = clamp(y + 1.402 * cr);
        rgb[i + 1] = clamp(y - 0.344136 * cb - 0.714136 * cr);
        rgb[i + 2] = clamp(y + 1.772 * cb);
    }
    return rgb;
}

struct Decoded {
    CFrameLayout layout;
    std::vector<std::uint8_t> frame;  // the compressed frame
    CResult result;
    Bytes samples;
};

Decoded DecodeFirstFrame(const std::string& path, const CFrameDecoder& decoder)
{
    CDicomFile file;
    Decoded d;
    EXPECT_TRUE(file.Load(path.c_str()).IsSuccess());
    d.layout = CFrameLayout{Word(file, 0x0011), Word(file, 0x0010), Word(file, 0x0002), Word(file, 0x0100)};
    CEncapsulatedFrames frames;
    EXPECT_TRUE(frames.Read(file.GetRoot()).IsSuccess());
    EXPECT_TRUE(frames.ReadFrame(0, d.frame).IsSuccess());
    d.samples.assign(d.layout.SampleBytes(), 0);
    d.result = decoder.Decode(d.frame.data(), d.frame.size(), d.layout, d.samples.data());
    return d;
}

TEST(JpegDecoder, PydicomFilesAsGdcmDecompressesThem)
{
    if (std::system("gdcmconv --version > /dev/null 2>&1")) GTEST_SKIP() << "gdcmconv (libgdcm-tools) is not installed";
    const struct {
        const char* name;
        bool stored_rgb;  // photometric RGB: gdcm's samples are RGB already
    } cases[] = {{"SC_rgb_jpeg_dcmtk.dcm", false},
                 {"SC_rgb_small_odd_jpeg.dcm", false},
                 {"SC_jpeg_no_color_transform.dcm", true}};
    vesk::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(kPydicomFiles) + c.name;
        CDicomFile probe;
        if (probe.Load(path.c_str()).IsError()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
        const Decoded d = DecodeFirstFrame(path, CJpegDecoder(c.stored_rgb));
        ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();

        const std::string raw = (dir.path() / "raw.dcm").string();
        ASSERT_EQ(std::system(("gdcmconv --raw '" + path + "' '" + raw + "'").c_str()), 0);
        CDicomFile reference;
        ASSERT_TRUE(reference.Load(raw.c_str()).IsSuccess());
        const CElement* pixels = reference.GetRoot()->SearchElement(0x7FE0, 0x0010);
        ASSERT_NE(pixels, nullptr);
        Bytes expected(d.layout.SampleBytes());
        ASSERT_TRUE(pixels->CopyValue(0, expected.data(), expected.size()).IsSuccess());
        if (!c.stored_rgb) expected = ToRgb(expected);
        int worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(d.samples[i] - expected[i]));
        EXPECT_LE(worst, 3);
    }
}

// Cut or damaged frames, and frames of another shape, are refused.
TEST(JpegDecoder, DamagedFramesAreRefused)
{
    const std::string path = std::string(kPydicomFiles) + "SC_rgb_jpeg_dcmtk.dcm";
    CDicomFile probe;
    if (probe.Load(path.c_str()).IsError()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
    const Decoded good = DecodeFirstFrame(path, CJpegDecoder());
    ASSERT_TRUE(good.result.IsSuccess());
    Bytes samples(good.layout.SampleBytes());
    for (std::size_t cut : {std::size_t{0}, std::size_t{2}, std::size_t{100}, good.frame.size() / 2}) {
        SCOPED_TRACE(cut);
        const CResult r = CJpegDecoder().Decode(good.frame.data(), cut, good.layout, samples.data());
        EXPECT_EQ(r.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
    CFrameLayout other = good.layout;
    other.columns += 1;
    EXPECT_EQ(CJpegDecoder().Decode(good.frame.data(), good.frame.size(), other, samples.data()).GetFirstMessage(),
              vesk::text::kUndecodableFrame);
    Bytes garbage(good.frame.size(), 0x5A);
    EXPECT_EQ(CJpegDecoder().Decode(garbage.data(), garbage.size(), good.layout, samples.data()).GetFirstMessage(),
              vesk::text::kUndecodableFrame);
}

// JPEG-LS lossless gives its uncompressed twin, sample for sample; a frame
// cut short or of another shape is refused.
TEST(JpegLsDecoder, LosslessFrameEqualsItsTwin)
{
    const std::string path = std::string(kPydicomFiles) + "MR_small_jpeg_ls_lossless.dcm";
    CDicomFile twin;
    if (twin.Load((std::string(kPydicomFiles) + "MR_small.dcm").c_str()).IsError())
        GTEST_SKIP() << "python3-pydicom's test files are not installed";
    const Decoded d = DecodeFirstFrame(path, CJpegLsDecoder());
    ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
    const CElement* pixels = twin.GetRoot()->SearchElement(0x7FE0, 0x0010);
    ASSERT_NE(pixels, nullptr);
    Bytes expected(d.layout.SampleBytes());
    ASSERT_TRUE(pixels->CopyValue(0, expected.data(), expected.size()).IsSuccess());
    EXPECT_EQ(d.samples, expected);

    Bytes samples(d.layout.SampleBytes());
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, d.frame.size() / 2, d.frame.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(CJpegLsDecoder().Decode(d.frame.data(), cut, d.layout, samples.data()).GetFirstMessage(),
                  vesk::text::kUndecodableFrame);
    }
    CFrameLayout other = d.layout;
    other.rows -= 1;
    EXPECT_EQ(CJpegLsDecoder().Decode(d.frame.data(), d.frame.size(), other, samples.data()).GetFirstMessage(),
              vesk::text::kUndecodableFrame);
}

}  // namespace
