// JPEG XL frames, encoded here with libjxl's encoder: lossless ones of every
// layout against their source, lossy ones and a recompressed JPEG against
// djxl's decoding of the same codestream; and frames that do not declare
// the layout, or are cut, damaged or not JPEG XL at all, refused, a claimed
// size that the header alone gives costing no memory.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <jxl/encode.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/frame_files.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "vesk/image/frame_starts.h"
#include "vesk/image/jpegxl_decoder.h"
#include "vesk/image/messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture at its own bit depth, the samples of a pixel one after the other.
struct Picture {
    int columns = 0, rows = 0, channels = 1;
    unsigned bits = 8;
    std::vector<std::uint32_t> values;
};

// Marsaglia's xorshift: the next of a sequence of noise.
std::uint32_t Next(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Ramps with noise, and a line in seven of the range's extremes.
Picture Generate(int columns, int rows, int channels, unsigned bits)
{
    Picture p{columns, rows, channels, bits, {}};
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    std::uint32_t noise = 2463534242u;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            for (int c = 0; c < channels; ++c) {
                std::uint32_t v = (static_cast<std::uint32_t>(x * 7 + y * 3 + c * 50) << (bits > 8 ? bits - 8 : 0)) +
                                  (Next(noise) >> 28);
                if (y % 7 == 3) v = x % 2 ? top : 0;
                p.values.push_back(v & top);
            }
        }
    }
    return p;
}

// What the encoder is asked for beyond the picture; the hostile cases set
// what a DICOM frame cannot hold.
struct Settings {
    bool lossless = true;
    float distance = 1;
    bool container = false;
    int effort = 3;
    unsigned alpha_bits = 0;
    bool animation = false;
    JxlOrientation orientation = JXL_ORIENT_IDENTITY;
    // A layer of this many times the picture's size before the picture.
    int layer_scale = 0;
    // The picture's frame a layer this far right of the image's origin.
    std::int32_t picture_x0 = 0;
};

// The samples at the full range of libjxl's input type, as its encoder takes
// them (a 12-bit v as v * 65535 / 4095).
Bytes FullRange(const Picture& p, int channels_out, std::size_t pixels_of)
{
    const bool wide = p.bits > 8;
    const std::uint64_t top = (std::uint64_t{1} << p.bits) - 1, full = wide ? 65535 : 255;
    Bytes out;
    for (std::size_t i = 0; i < pixels_of; ++i) {
        for (int c = 0; c < channels_out; ++c) {
            const std::size_t at =
                (i % (p.values.size() / static_cast<std::size_t>(p.channels))) * static_cast<std::size_t>(p.channels) +
                static_cast<std::size_t>(c < p.channels ? c : 0);
            const std::uint64_t v = (p.values[at] * full + top / 2) / top;
            out.push_back(static_cast<std::uint8_t>(v));
            if (wide) out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return out;
}

Bytes Drain(JxlEncoder* encoder)
{
    Bytes out(4096);
    std::uint8_t* next = out.data();
    std::size_t avail = out.size();
    JxlEncoderStatus status;
    while ((status = JxlEncoderProcessOutput(encoder, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
        const std::size_t used = static_cast<std::size_t>(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        avail = out.size() - used;
    }
    EXPECT_EQ(status, JXL_ENC_SUCCESS);
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

Bytes Encode(const Picture& p, const Settings& s = {})
{
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(p.columns);
    info.ysize = static_cast<std::uint32_t>(p.rows);
    info.bits_per_sample = p.bits;
    info.num_color_channels = static_cast<std::uint32_t>(p.channels);
    info.uses_original_profile = s.lossless;
    info.alpha_bits = s.alpha_bits;
    info.num_extra_channels = s.alpha_bits ? 1 : 0;
    info.have_animation = s.animation;
    info.animation.tps_numerator = 10;
    info.animation.tps_denominator = 1;
    info.orientation = s.orientation;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, p.channels == 1);
    bool ok = JxlEncoderUseContainer(encoder, s.container) == JXL_ENC_SUCCESS &&
              JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS &&
              JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS;
    if (s.alpha_bits) {
        JxlExtraChannelInfo alpha;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &alpha);
        alpha.bits_per_sample = s.alpha_bits;
        ok = ok && JxlEncoderSetExtraChannelInfo(encoder, 0, &alpha) == JXL_ENC_SUCCESS;
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    ok = ok && JxlEncoderSetFrameLossless(settings, s.lossless) == JXL_ENC_SUCCESS &&
         (s.lossless || JxlEncoderSetFrameDistance(settings, s.distance) == JXL_ENC_SUCCESS) &&
         JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, s.effort) == JXL_ENC_SUCCESS;
    const std::uint32_t channels = static_cast<std::uint32_t>(p.channels) + (s.alpha_bits ? 1 : 0);
    const JxlPixelFormat format{channels, p.bits > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_LITTLE_ENDIAN, 0};
    const std::size_t pixels = static_cast<std::size_t>(p.columns) * static_cast<std::size_t>(p.rows);
    if (s.layer_scale) {
        // A still image of two layers: a larger one, then the picture over it.
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.layer_info.have_crop = JXL_TRUE;
        header.layer_info.xsize = info.xsize * static_cast<std::uint32_t>(s.layer_scale);
        header.layer_info.ysize = info.ysize * static_cast<std::uint32_t>(s.layer_scale);
        const std::size_t layer_pixels = pixels * static_cast<std::size_t>(s.layer_scale * s.layer_scale);
        const Bytes layer = FullRange(p, static_cast<int>(channels), layer_pixels);
        ok = ok && JxlEncoderSetFrameHeader(settings, &header) == JXL_ENC_SUCCESS &&
             JxlEncoderAddImageFrame(settings, &format, layer.data(), layer.size()) == JXL_ENC_SUCCESS;
    }
    const Bytes samples = FullRange(p, static_cast<int>(channels), pixels);
    for (int frame = 0; frame < (s.animation ? 2 : 1); ++frame) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.duration = s.animation ? 1 : 0;
        if (s.picture_x0) {
            header.layer_info.have_crop = JXL_TRUE;
            header.layer_info.crop_x0 = s.picture_x0;
            header.layer_info.xsize = info.xsize;
            header.layer_info.ysize = info.ysize;
        }
        ok = ok && JxlEncoderSetFrameHeader(settings, &header) == JXL_ENC_SUCCESS;
        ok = ok && JxlEncoderAddImageFrame(settings, &format, samples.data(), samples.size()) == JXL_ENC_SUCCESS;
    }
    JxlEncoderCloseInput(encoder);
    EXPECT_TRUE(ok) << "libjxl's encoder refused the settings";
    Bytes out = ok ? Drain(encoder) : Bytes{};
    JxlEncoderDestroy(encoder);
    return out;
}

// The frame a decoder gives for the values: bytes, or little-endian words.
Bytes Samples(const std::vector<std::uint32_t>& values, int bits_allocated)
{
    Bytes out;
    for (std::uint32_t v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
        if (bits_allocated == 16) out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

vesk::CFrameLayout LayoutOf(const Picture& p, int bits_allocated)
{
    return {p.columns, p.rows, p.channels, bits_allocated};
}

struct Decoded {
    CResult result;
    Bytes samples;
};

Decoded Decode(const Bytes& frame, const vesk::CFrameLayout& layout)
{
    Decoded d{CResult(), Bytes(layout.SampleBytes(), 0xEE)};
    d.result = vesk::CJpegXlDecoder().Decode(frame.data(), frame.size(), layout, d.samples.data());
    return d;
}

void ExpectRefused(const Decoded& d)
{
    ASSERT_TRUE(d.result.IsError());
    EXPECT_EQ(d.result.GetFirstMessage(), vesk::text::kUndecodableFrame);
}

// ---- Lossless frames give back their source.

struct LosslessCase : vesk::test::NamedCase {
    int columns, rows, channels;
    unsigned bits;
    int bits_allocated;
    bool container;
};

class JpegXlLossless : public testing::TestWithParam<LosslessCase> {};

TEST_P(JpegXlLossless, GivesBackTheSource)
{
    const LosslessCase& c = GetParam();
    const Picture p = Generate(c.columns, c.rows, c.channels, c.bits);
    Settings s;
    s.container = c.container;
    const Bytes frame = Encode(p, s);
    ASSERT_FALSE(frame.empty());
    const Decoded d = Decode(frame, LayoutOf(p, c.bits_allocated));
    ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
    EXPECT_EQ(d.samples, Samples(p.values, c.bits_allocated));
}

INSTANTIATE_TEST_SUITE_P(
    JpegXl, JpegXlLossless,
    testing::Values(
        LosslessCase{{"Grey8"}, 37, 23, 1, 8, 8, false}, LosslessCase{{"Grey16"}, 29, 20, 1, 16, 16, false},
        LosslessCase{{"Grey12In16"}, 41, 19, 1, 12, 16, false}, LosslessCase{{"Grey10In16"}, 17, 9, 1, 10, 16, false},
        LosslessCase{{"Grey6In8"}, 15, 11, 1, 6, 8, false}, LosslessCase{{"Grey8In16"}, 13, 7, 1, 8, 16, false},
        LosslessCase{{"Rgb8"}, 31, 17, 3, 8, 8, false}, LosslessCase{{"Rgb16"}, 13, 11, 3, 16, 16, false},
        LosslessCase{{"Rgb12In16"}, 19, 5, 3, 12, 16, false}, LosslessCase{{"Grey1x1"}, 1, 1, 1, 8, 8, false},
        LosslessCase{{"Rgb1x1"}, 1, 1, 3, 16, 16, false}, LosslessCase{{"Grey8InContainer"}, 21, 13, 1, 8, 8, true},
        LosslessCase{{"Rgb16InContainer"}, 9, 14, 3, 16, 16, true},
        // Many groups of 256 x 256, decoded on several threads.
        LosslessCase{{"Grey16Large"}, 700, 530, 1, 16, 16, false},
        LosslessCase{{"Rgb8Large"}, 611, 389, 3, 8, 8, false}),
    vesk::test::CaseName());

// A fragment padded to an even length holds one byte past the codestream.
TEST(JpegXlDecoder, IgnoresTheFragmentsPadding)
{
    const Picture p = Generate(11, 7, 1, 8);
    for (bool container : {false, true}) {
        SCOPED_TRACE(container ? "container" : "codestream");
        Settings s;
        s.container = container;
        Bytes frame = Encode(p, s);
        frame.push_back(0);
        const Decoded d = Decode(frame, LayoutOf(p, 8));
        ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
        EXPECT_EQ(d.samples, Samples(p.values, 8));
    }
}

TEST(JpegXlDecoder, FrameStartTest)
{
    const Bytes codestream = Encode(Generate(3, 2, 1, 8));
    Settings s;
    s.container = true;
    const Bytes container = Encode(Generate(3, 2, 1, 8), s);
    EXPECT_TRUE(vesk::OpensJpegXlFrame(codestream.data(), codestream.size()));
    EXPECT_TRUE(vesk::OpensJpegXlFrame(container.data(), container.size()));
    EXPECT_TRUE(vesk::OpensJpegXlFrame(codestream.data(), 2));
    EXPECT_FALSE(vesk::OpensJpegXlFrame(codestream.data(), 1));
    EXPECT_FALSE(vesk::OpensJpegXlFrame(container.data(), 11));
    const Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0}, j2k{0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    EXPECT_FALSE(vesk::OpensJpegXlFrame(jpeg.data(), jpeg.size()));
    EXPECT_FALSE(vesk::OpensJpegXlFrame(j2k.data(), j2k.size()));
}

// ---- Lossy frames and recompressed JPEG against djxl.

// The samples of a PGM or PPM file of djxl's, as values.
std::vector<std::uint32_t> ReadPnm(const std::string& path, unsigned* maxval)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int columns = 0, rows = 0;
    in >> magic >> columns >> rows >> *maxval;
    in.get();
    const std::size_t count =
        static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) * (magic == "P6" ? 3 : 1);
    std::vector<std::uint32_t> values(count);
    for (std::uint32_t& v : values) {
        v = static_cast<std::uint8_t>(in.get());
        if (*maxval > 255) v = v << 8 | static_cast<std::uint8_t>(in.get());
    }
    return in ? values : std::vector<std::uint32_t>{};
}

// What djxl makes of the codestream at the image's own bit depth. djxl 0.7
// writes an image of other than 8 or 16 bits as a PNM of that maximum value
// over samples still at the 16-bit range (libjxl's), so those are brought to
// the image's bits here by rounding to nearest, which is how the decoder
// under test brings libjxl's samples there too; both then agree exactly.
std::vector<std::uint32_t> Djxl(const Bytes& frame, int channels, unsigned bits)
{
    vesk::test::TempDir dir;
    const std::string in = (dir.path() / "frame.jxl").string();
    const std::string out = (dir.path() / (channels == 3 ? "out.ppm" : "out.pgm")).string();
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(frame.data()), frame.size());
    if (std::system(("djxl '" + in + "' '" + out + "' --quiet > /dev/null 2>&1").c_str()) != 0) return {};
    unsigned maxval = 0;
    std::vector<std::uint32_t> values = ReadPnm(out, &maxval);
    EXPECT_EQ(maxval, (1u << bits) - 1);
    if (bits != 8 && bits != 16) {
        const std::uint64_t top = maxval;
        for (std::uint32_t& v : values) v = static_cast<std::uint32_t>((v * top + 32767) / 65535);
    }
    return values;
}

struct LossyCase : vesk::test::NamedCase {
    int columns, rows, channels;
    unsigned bits;
    int bits_allocated;
    float distance;
};

class JpegXlLossy : public testing::TestWithParam<LossyCase> {};

TEST_P(JpegXlLossy, DecodesAsDjxl)
{
    if (!vesk::test::HaveTool("djxl")) GTEST_SKIP() << "djxl (libjxl-tools) is not installed";
    const LossyCase& c = GetParam();
    const Picture p = Generate(c.columns, c.rows, c.channels, c.bits);
    Settings s;
    s.lossless = false;
    s.distance = c.distance;
    const Bytes frame = Encode(p, s);
    const Decoded d = Decode(frame, LayoutOf(p, c.bits_allocated));
    ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
    const std::vector<std::uint32_t> reference = Djxl(frame, c.channels, c.bits);
    ASSERT_EQ(reference.size(), p.values.size());
    EXPECT_EQ(d.samples, Samples(reference, c.bits_allocated));
    EXPECT_NE(reference, p.values) << "not lossy";
}

INSTANTIATE_TEST_SUITE_P(
    JpegXl, JpegXlLossy,
    testing::Values(LossyCase{{"Grey8"}, 64, 48, 1, 8, 8, 1}, LossyCase{{"Grey16"}, 70, 33, 1, 16, 16, 1},
                    LossyCase{{"Grey12In16"}, 45, 60, 1, 12, 16, 2}, LossyCase{{"Rgb8"}, 50, 41, 3, 8, 8, 1},
                    LossyCase{{"Rgb16"}, 33, 29, 3, 16, 16, 0.5f}, LossyCase{{"Rgb8Large"}, 530, 300, 3, 8, 8, 3}),
    vesk::test::CaseName());

// A baseline JPEG of the picture (8-bit), through libjpeg.
Bytes Jpeg(const Picture& p, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(p.columns);
    cinfo.image_height = static_cast<JDIMENSION>(p.rows);
    cinfo.input_components = p.channels;
    cinfo.in_color_space = p.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const Bytes samples = Samples(p.values, 8);
    const std::size_t stride = static_cast<std::size_t>(p.columns * p.channels);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The JPEG's coefficients kept as they were, with what rebuilds the file
// (a container), as JPEG XL JPEG Recompression frames hold it: its pixels,
// YCbCr 4:2:0 turned into RGB by libjxl, as djxl gives them.
TEST(JpegXlDecoder, RecompressedJpegDecodesAsDjxl)
{
    if (!vesk::test::HaveTool("djxl")) GTEST_SKIP() << "djxl (libjxl-tools) is not installed";
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels == 3 ? "YCbCr" : "grey");
        const Picture p = Generate(45, 30, channels, 8);
        const Bytes jpeg = Jpeg(p, 80);
        JxlEncoder* encoder = JxlEncoderCreate(nullptr);
        JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
        ASSERT_EQ(JxlEncoderStoreJPEGMetadata(encoder, JXL_TRUE), JXL_ENC_SUCCESS);
        ASSERT_EQ(JxlEncoderAddJPEGFrame(settings, jpeg.data(), jpeg.size()), JXL_ENC_SUCCESS);
        JxlEncoderCloseInput(encoder);
        const Bytes frame = Drain(encoder);
        JxlEncoderDestroy(encoder);
        ASSERT_TRUE(vesk::OpensJpegXlFrame(frame.data(), frame.size()));
        const Decoded d = Decode(frame, LayoutOf(p, 8));
        ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
        const std::vector<std::uint32_t> reference = Djxl(frame, channels, 8);
        ASSERT_EQ(reference.size(), p.values.size());
        EXPECT_EQ(d.samples, Samples(reference, 8));
    }
}

// ---- Refused.

struct HostileCase : vesk::test::NamedCase {
    Settings settings;
    vesk::CFrameLayout layout;  // of the picture: 20 x 12 grey, 8 bits
    unsigned bits = 8;
};

Settings With(void (*change)(Settings&))
{
    Settings s;
    change(s);
    return s;
}

constexpr vesk::CFrameLayout kGrey{20, 12, 1, 8};

class JpegXlHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(JpegXlHostile, IsRefused)
{
    const HostileCase& c = GetParam();
    const Bytes frame = Encode(Generate(20, 12, 1, c.bits), c.settings);
    ASSERT_FALSE(frame.empty());
    ExpectRefused(Decode(frame, c.layout));
}

INSTANTIATE_TEST_SUITE_P(
    JpegXl, JpegXlHostile,
    testing::Values(
        HostileCase{{"WiderThanTheLayout"}, {}, {19, 12, 1, 8}},
        HostileCase{{"TallerThanTheLayout"}, {}, {20, 11, 1, 8}},
        HostileCase{{"NarrowerThanTheLayout"}, {}, {21, 12, 1, 8}}, HostileCase{{"GreyForRgb"}, {}, {20, 12, 3, 8}},
        HostileCase{{"SixteenBitsInEight"}, {}, {20, 12, 1, 8}, 16},
        HostileCase{{"NineBitsInEight"}, {}, {20, 12, 1, 8}, 9}, HostileCase{{"LayoutOf32Bits"}, {}, {20, 12, 1, 32}},
        HostileCase{{"LayoutOfTwoSamples"}, {}, {20, 12, 2, 8}},
        HostileCase{{"Alpha"}, With([](Settings& s) { s.alpha_bits = 8; }), kGrey},
        HostileCase{{"Animation"}, With([](Settings& s) { s.animation = true; }), kGrey},
        HostileCase{{"Turned"}, With([](Settings& s) { s.orientation = JXL_ORIENT_ROTATE_180; }), kGrey},
        HostileCase{{"Transposed"}, With([](Settings& s) { s.orientation = JXL_ORIENT_TRANSPOSE; }), kGrey},
        HostileCase{
            {"TransposedAsShown"}, With([](Settings& s) { s.orientation = JXL_ORIENT_TRANSPOSE; }), {12, 20, 1, 8}},
        HostileCase{{"LargerLayerFirst"}, With([](Settings& s) { s.layer_scale = 3; }), kGrey},
        HostileCase{{"LayerOfTheImagesSizeFirst"}, With([](Settings& s) { s.layer_scale = 1; }), kGrey},
        HostileCase{{"ShiftedPicture"}, With([](Settings& s) { s.picture_x0 = 5; }), kGrey}),
    vesk::test::CaseName());

TEST(JpegXlDecoder, RefusesRgbForGrey)
{
    const Picture p = Generate(20, 12, 3, 8);
    ExpectRefused(Decode(Encode(p), {20, 12, 1, 8}));
}

TEST(JpegXlDecoder, RefusesEveryTruncation)
{
    for (bool container : {false, true}) {
        SCOPED_TRACE(container ? "container" : "codestream");
        const Picture p = Generate(40, 30, 3, 8);
        Settings s;
        s.container = container;
        const Bytes frame = Encode(p, s);
        for (std::size_t size = 0; size < frame.size(); ++size) {
            SCOPED_TRACE(size);
            ExpectRefused(
                Decode(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size)), LayoutOf(p, 8)));
        }
    }
}

TEST(JpegXlDecoder, RefusesGarbage)
{
    std::uint32_t noise = 88172645u;
    for (std::size_t size : {0, 1, 2, 16, 300, 5000}) {
        SCOPED_TRACE(size);
        Bytes garbage(size);
        for (std::uint8_t& b : garbage) b = static_cast<std::uint8_t>(Next(noise) >> 24);
        ExpectRefused(Decode(garbage, kGrey));
        // Behind a codestream's and a container's opening bytes.
        Bytes codestream{0xFF, 0x0A};
        codestream.insert(codestream.end(), garbage.begin(), garbage.end());
        ExpectRefused(Decode(codestream, kGrey));
        Bytes container{0x00, 0x00, 0x00, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
        container.insert(container.end(), garbage.begin(), garbage.end());
        ExpectRefused(Decode(container, kGrey));
    }
}

// Each byte of a frame damaged in turn: refused or decoded, the decoder's
// message for a refusal, never a crash or a read past the bytes (the
// sanitizers' builds and valgrind_codecs check that). The image header's
// bytes, where the size and bit depth are, are always refused.
TEST(JpegXlDecoder, DamagedBytesAreRefusedOrDecoded)
{
    const Picture p = Generate(24, 16, 3, 8);
    const Bytes frame = Encode(p);
    const vesk::CFrameLayout layout = LayoutOf(p, 8);
    for (std::uint8_t flip : {0x01, 0x10, 0xFF}) {
        for (std::size_t at = 0; at < frame.size(); ++at) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " ^ " << int{flip});
            Bytes damaged = frame;
            damaged[at] ^= flip;
            const Decoded d = Decode(damaged, layout);
            if (at < 4) {
                ExpectRefused(d);
            } else if (d.result.IsError()) {
                EXPECT_EQ(d.result.GetFirstMessage(), vesk::text::kUndecodableFrame);
            }
        }
    }
}

// ---- A claimed size costs no memory.

// JPEG XL's fields, lowest bit first.
class BitWriter {
public:
    void Put(std::uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++count_) {
            if (count_ % 8 == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<std::uint8_t>((value >> i & 1) << (count_ % 8));
        }
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_{0xFF, 0x0A};
    int count_ = 0;
};

// A codestream of nothing but its size and the default image header (8-bit
// sRGB colour), which is a whole basic info to libjxl.
Bytes ClaimedSize(std::uint32_t columns, std::uint32_t rows)
{
    BitWriter w;
    w.Put(0, 1);  // not small
    for (std::uint32_t size : {rows, columns}) {
        w.Put(3, 2);  // 30 bits
        w.Put(size - 1, 30);
        if (size == rows) w.Put(0, 3);  // no ratio: the width follows
    }
    w.Put(1, 1);  // all default
    return w.bytes();
}

// Peak resident size since the last reset, in KB; 0 where /proc cannot tell.
long PeakKb(bool reset)
{
    if (reset) {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        if (!clear) return 0;
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

TEST(JpegXlDecoder, RefusesAClaimedSizeBeforeAllocating)
{
    if (PeakKb(true) == 0) GTEST_SKIP() << "no peak resident size to reset in /proc";
    // Of another size than the layout's, and of the layout's own but with no
    // frame behind the header: the samples' memory, which the caller holds,
    // mapped without being touched.
    const struct {
        const char* name;
        std::uint32_t columns, rows;
        vesk::CFrameLayout layout;
    } cases[] = {{"100000 x 100000 for 64 x 64", 100000, 100000, {64, 64, 3, 8}},
                 {"65535 x 65535 as the layout", 65535, 65535, {65535, 65535, 3, 8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = ClaimedSize(c.columns, c.rows);
        const std::size_t bytes = c.layout.SampleBytes();
        void* samples =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(samples, MAP_FAILED);
        const long before = PeakKb(true);
        const CResult result =
            vesk::CJpegXlDecoder().Decode(frame.data(), frame.size(), c.layout, static_cast<std::uint8_t*>(samples));
        const long grown = PeakKb(false) - before;
        ::munmap(samples, bytes);
        ASSERT_TRUE(result.IsError());
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
        EXPECT_LT(grown, 4 * 1024) << "KB";
    }
}

}  // namespace
