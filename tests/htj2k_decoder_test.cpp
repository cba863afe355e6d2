// HTJ2K frames, written here with OpenJPH's encoder (Debian's openjph-tools),
// decoded sample for sample: lossless ones to the samples they were made
// of, and every one to what OpenJPEG's opj_decompress makes of it; tiles of
// HTJ2K's and of the plain block coder in one frame; the JP2 box around one;
// layouts a frame does not fit; and damaged code blocks, on which OpenJPEG
// aborts the process it runs in, refused while this one lives on, by the
// decoder and through the pixel source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/generated_image.h"
#include "tests/jpeg2000_frames.h"
#include "tests/temp_dir.h"
#include "vesk/image/child_decode.h"
#include "vesk/image/htj2k_decoder.h"
#include "vesk/image/jpeg2000_decoder.h"
#include "vesk/image/jpeg2000_header.h"
#include "vesk/image/messages.h"
#include "vesk/image/openjpeg_decode.h"
#include "vesk/image/pixel_source.h"

namespace {

using vesk::test::Bytes;
using vesk::test::CodestreamBox;
using vesk::test::Join;
using vesk::test::Jp2Start;
using vesk::test::Length;
using vesk::test::Put32;

// Samples of a picture, pixel after pixel, the samples of a pixel together.
struct Picture {
    int width = 0, height = 0, samples = 1, precision = 8;
    bool is_signed = false;
    std::vector<int> values;

    vesk::CFrameLayout Layout() const { return {width, height, samples, precision > 8 ? 16 : 8}; }
    // What a sample is stored as in a PGM or PPM file: a signed one shifted
    // up by half the range.
    int Shift() const { return is_signed ? 1 << (precision - 1) : 0; }
};

// A ramp with noise, in the precision's range.
Picture MakePicture(int width, int height, int samples, int precision, bool is_signed)
{
    Picture p{width, height, samples, precision, is_signed, {}};
    std::mt19937 random(static_cast<unsigned>(width * 977 + height * 31 + samples * 7 + precision));
    const int top = (1 << precision) - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < samples; ++c) {
                const int ramp = ((x * 37 + y * 11 + c * 50) << std::max(precision - 8, 0)) % (top + 1);
                const int noise = static_cast<int>(random() % 25) - 12;
                p.values.push_back(std::clamp(ramp + noise, 0, top) - p.Shift());
            }
    return p;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Run(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// OpenJPH's tools answer no --version.
bool Installed(const std::string& tool)
{
    return Run("command -v " + tool);
}

// The picture as a PGM or PPM file, big endian above 8 bits.
std::string WriteNetpbm(const Picture& p, const vesk::test::TempDir& dir)
{
    const std::string path = (dir.path() / (p.samples == 3 ? "picture.ppm" : "picture.pgm")).string();
    const std::string header = std::string(p.samples == 3 ? "P6" : "P5") + "\n" + std::to_string(p.width) + " " +
                               std::to_string(p.height) + "\n" + std::to_string((1 << p.precision) - 1) + "\n";
    Bytes bytes(header.begin(), header.end());
    for (int v : p.values) {
        const int stored = v + p.Shift();
        if (p.precision > 8) bytes.push_back(static_cast<std::uint8_t>(stored >> 8));
        bytes.push_back(static_cast<std::uint8_t>(stored));
    }
    WriteFile(path, bytes);
    return path;
}

// The codestream ojph_compress writes for the picture with `options`. Its
// PGM and PPM input is unsigned, so a signed picture is given shifted up
// and the codestream's components then marked signed: the shift, which the
// encoder takes off before coding, is all that tells the two apart.
Bytes EncodeHt(const Picture& p, const std::string& options, const vesk::test::TempDir& dir)
{
    const std::string out = (dir.path() / "frame.j2c").string();
    EXPECT_TRUE(Run("ojph_compress -i '" + WriteNetpbm(p, dir) + "' -o '" + out + "' " + options));
    Bytes codestream = ReadFile(out);
    // Ssiz of each component, after SOC and SIZ's 38 bytes up to them.
    for (int c = 0; p.is_signed && c < p.samples; ++c) codestream.at(42 + 3 * static_cast<std::size_t>(c)) |= 0x80;
    return codestream;
}

// The plain JPEG 2000 codestream opj_compress writes for an unsigned picture.
Bytes EncodePlain(const Picture& p, const std::string& options, const vesk::test::TempDir& dir)
{
    const std::string out = (dir.path() / "frame.j2k").string();
    EXPECT_TRUE(Run("opj_compress -i '" + WriteNetpbm(p, dir) + "' -o '" + out + "' " + options));
    return ReadFile(out);
}

// The frame's samples as OpenJPEG's opj_decompress gives them: its raw
// output holds the components one after the other, 16 bits little endian
// above 8 bits, signed ones cut to their precision.
std::vector<int> OpjDecompress(const Bytes& codestream, const Picture& p, const vesk::test::TempDir& dir)
{
    const std::string in = (dir.path() / "reference.j2c").string(), out = (dir.path() / "reference.raw").string();
    WriteFile(in, codestream);
    EXPECT_TRUE(Run("opj_decompress -i '" + in + "' -o '" + out + "'"));
    const Bytes raw = ReadFile(out);
    const std::size_t pixels = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    const std::size_t width = p.precision > 8 ? 2 : 1;
    if (raw.size() != pixels * static_cast<std::size_t>(p.samples) * width) {
        ADD_FAILURE() << "opj_decompress wrote " << raw.size() << " bytes";
        return {};
    }
    std::vector<int> values(raw.size() / width);
    for (std::size_t i = 0; i < values.size(); ++i) {
        int v = width == 2 ? raw[2 * i] | raw[2 * i + 1] << 8 : raw[i];
        v &= (1 << p.precision) - 1;
        if (p.is_signed && v >= 1 << (p.precision - 1)) v -= 1 << p.precision;
        // Component planes to interleaved pixels.
        values[(i % pixels) * static_cast<std::size_t>(p.samples) + i / pixels] = v;
    }
    return values;
}

// A decoder's samples of the picture's layout as values.
std::vector<int> Values(const Bytes& samples, const Picture& p)
{
    std::vector<int> values;
    const bool wide = p.Layout().bits_allocated == 16;
    for (std::size_t i = 0; i < samples.size(); i += wide ? 2 : 1) {
        const int v = wide ? samples[i] | samples[i + 1] << 8 : samples[i];
        values.push_back(p.is_signed ? (wide ? static_cast<std::int16_t>(v) : static_cast<std::int8_t>(v)) : v);
    }
    return values;
}

struct Decoded {
    CResult result;
    std::vector<int> values;
};

Decoded Decode(const vesk::CFrameDecoder& decoder, const Bytes& frame, const Picture& p)
{
    Bytes samples(p.Layout().SampleBytes(), 0xEE);
    Decoded d{decoder.Decode(frame.data(), frame.size(), p.Layout(), samples.data()), {}};
    d.values = Values(samples, p);
    return d;
}

int LargestDifference(const std::vector<int>& a, const std::vector<int>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

TEST(Htj2kDecoder, FramesDecodeAsOpenJpegsOwnDecoderDecodesThem)
{
    if (!Installed("ojph_compress") || !Installed("opj_decompress"))
        GTEST_SKIP() << "openjph-tools and libopenjp2-tools are not installed";
    // `within`: the levels by which a lossy frame's samples may be off the
    // picture's; -1 for a lossless frame, which must give them back.
    const struct {
        const char* name;
        int width, height, samples, precision;
        bool is_signed;
        const char* options;
        int within;
    } cases[] = {
        {"grey", 23, 17, 1, 8, false, "-reversible true", -1},
        {"12 bits, 2 levels, code blocks of 16 x 16", 21, 19, 1, 12, false,
         "-reversible true -num_decomps 2 -block_size '{16,16}'", -1},
        {"16 bits", 29, 13, 1, 16, false, "-reversible true", -1},
        {"signed 12 bits", 17, 15, 1, 12, true, "-reversible true", -1},
        {"signed 16 bits", 27, 11, 1, 16, true, "-reversible true", -1},
        {"rgb, colour transform", 23, 17, 3, 8, false, "-reversible true", -1},
        {"rgb, no colour transform", 23, 17, 3, 8, false, "-reversible true -colour_trans false", -1},
        {"rgb 12 bits", 13, 9, 3, 12, false, "-reversible true", -1},
        {"tiles of 16 x 16, CPRL, precincts", 40, 24, 1, 8, false,
         "-reversible true -tile_size '{16,16}' -prog_order CPRL -num_decomps 2 -precincts '{8,8},{16,16}'", -1},
        {"no decomposition", 20, 10, 1, 8, false, "-reversible true -num_decomps 0", -1},
        {"1 x 1", 1, 1, 1, 8, false, "-reversible true -num_decomps 0", -1},
        // A tile large enough for OpenJPEG's threads, in the child.
        {"512 x 512, 16 bits", 512, 512, 1, 16, false, "-reversible true", -1},
        {"lossy grey", 23, 17, 1, 8, false, "-reversible false -qstep 0.002 -num_decomps 2", 1},
        {"lossy 12 bits", 21, 19, 1, 12, false, "-reversible false -qstep 0.0005 -num_decomps 2", 4},
        {"lossy signed 16 bits", 27, 11, 1, 16, true, "-reversible false -qstep 0.0001 -num_decomps 2", 8},
        {"lossy rgb", 23, 17, 3, 8, false, "-reversible false -qstep 0.002 -num_decomps 2", 1},
        {"lossy 512 x 512, 12 bits", 512, 512, 1, 12, false, "-reversible false -qstep 0.0005", 4},
    };
    vesk::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = MakePicture(c.width, c.height, c.samples, c.precision, c.is_signed);
        const Bytes frame = EncodeHt(p, c.options, dir);
        const Decoded d = Decode(vesk::CHtj2kDecoder(), frame, p);
        ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
        EXPECT_EQ(d.values, OpjDecompress(frame, p, dir));
        if (c.within < 0)
            EXPECT_EQ(d.values, p.values);
        else
            EXPECT_LE(LargestDifference(d.values, p.values), c.within);
    }
}

TEST(Htj2kDecoder, CodestreamInJp2Box)
{
    if (!Installed("ojph_compress")) GTEST_SKIP() << "openjph-tools is not installed";
    vesk::test::TempDir dir;
    const Picture p = MakePicture(12, 10, 1, 8, false);
    const Bytes file = Join(Jp2Start(12, 10), CodestreamBox(EncodeHt(p, "-reversible true", dir), Length::kBox));
    const Decoded d = Decode(vesk::CHtj2kDecoder(), file, p);
    ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
    EXPECT_EQ(d.values, p.values);
    EXPECT_EQ(Decode(vesk::CJpeg2000Decoder(), file, p).result.GetFirstMessage(), vesk::text::kUndecodableFrame);
}

// Under a plain JPEG 2000 syntax, HTJ2K's code blocks are refused; under
// HTJ2K's, a frame of plain ones alone decodes as JPEG 2000's do.
TEST(Htj2kDecoder, EachSyntaxTakesTheBlockCodersItAllows)
{
    if (!Installed("ojph_compress") || !Installed("opj_compress"))
        GTEST_SKIP() << "openjph-tools and libopenjp2-tools are not installed";
    vesk::test::TempDir dir;
    const Picture p = MakePicture(23, 17, 3, 8, false);
    const Bytes ht = EncodeHt(p, "-reversible true", dir), plain = EncodePlain(p, "-n 3", dir);
    EXPECT_EQ(Decode(vesk::CJpeg2000Decoder(), ht, p).result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    const Decoded d = Decode(vesk::CHtj2kDecoder(), plain, p);
    ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
    EXPECT_EQ(d.values, p.values);
}

// The marker segments up to the first tile-part, and each tile-part by its
// tile, of a codestream of one tile-part a tile.
struct Parts {
    std::map<unsigned, Bytes> main;  // by marker
    Bytes main_header;
    std::map<unsigned, Bytes> tiles;
};

Parts Split(const Bytes& codestream)
{
    Parts parts;
    std::size_t at = 2;
    const auto u16 = [&](std::size_t i) { return static_cast<unsigned>(codestream.at(i) << 8 | codestream.at(i + 1)); };
    while (u16(at) != 0xFF90) {
        const std::size_t end = at + 2 + u16(at + 2);
        parts.main[u16(at)] =
            Bytes(codestream.begin() + static_cast<long>(at), codestream.begin() + static_cast<long>(end));
        at = end;
    }
    parts.main_header.assign(codestream.begin(), codestream.begin() + static_cast<long>(at));
    while (u16(at) == 0xFF90) {
        const std::size_t end = at + (std::size_t{u16(at + 6)} << 16 | u16(at + 8));
        parts.tiles[u16(at + 4)] =
            Bytes(codestream.begin() + static_cast<long>(at), codestream.begin() + static_cast<long>(end));
        at = end;
    }
    return parts;
}

// Tiles of either coder, as HTJ2K allows: OpenJPH's codestream with every
// other tile-part taken from OpenJPEG's plain codestream of the same
// picture, tiles and code blocks, its coding and quantization moved into
// the tile-part's header.
TEST(Htj2kDecoder, TilesOfEitherBlockCoder)
{
    if (!Installed("ojph_compress") || !Installed("opj_compress"))
        GTEST_SKIP() << "openjph-tools and libopenjp2-tools are not installed";
    vesk::test::TempDir dir;
    const Picture p = MakePicture(40, 24, 1, 8, false);
    const Parts ht =
        Split(EncodeHt(p, "-reversible true -tile_size '{16,16}' -num_decomps 2 -block_size '{16,16}'", dir));
    const Parts plain = Split(EncodePlain(p, "-t 16,16 -n 3 -b 16,16", dir));
    ASSERT_EQ(ht.tiles.size(), 6u);
    ASSERT_EQ(plain.tiles.size(), 6u);
    Bytes frame = ht.main_header;
    for (const auto& [tile, part] : ht.tiles) {
        if (tile % 2 == 0) {
            vesk::test::Append(frame, part);
            continue;
        }
        const Bytes& theirs = plain.tiles.at(tile);
        Bytes moved(theirs.begin(), theirs.begin() + 12);
        vesk::test::Append(moved, plain.main.at(0xFF52));
        vesk::test::Append(moved, plain.main.at(0xFF5C));
        moved.insert(moved.end(), theirs.begin() + 12, theirs.end());
        Bytes length;
        Put32(length, static_cast<std::uint32_t>(moved.size()));
        std::copy(length.begin(), length.end(), moved.begin() + 6);
        vesk::test::Append(frame, moved);
    }
    frame.insert(frame.end(), {0xFF, 0xD9});
    const vesk::CJpeg2000Frame checked = vesk::CheckJpeg2000Frame(frame.data(), frame.size(), p.Layout(), true);
    EXPECT_TRUE(checked.high_throughput);
    const Decoded d = Decode(vesk::CHtj2kDecoder(), frame, p);
    ASSERT_TRUE(d.result.IsSuccess()) << d.result.GetFirstMessage();
    EXPECT_EQ(d.values, p.values);
}

TEST(Htj2kDecoder, LayoutsTheFrameDoesNotFitAreRefused)
{
    if (!Installed("ojph_compress")) GTEST_SKIP() << "openjph-tools is not installed";
    vesk::test::TempDir dir;
    const Picture p = MakePicture(23, 17, 1, 12, false);
    const Bytes frame = EncodeHt(p, "-reversible true", dir);
    const vesk::CFrameLayout layout = p.Layout();
    const struct {
        const char* name;
        vesk::CFrameLayout layout;
    } cases[] = {
        {"a column more", {24, 17, 1, 16}}, {"a row fewer", {23, 16, 1, 16}}, {"three samples", {23, 17, 3, 16}},
        {"8 bits for 12", {23, 17, 1, 8}},  {"32 bits", {23, 17, 1, 32}},
    };
    Bytes samples(layout.SampleBytes());
    ASSERT_TRUE(vesk::CHtj2kDecoder().Decode(frame.data(), frame.size(), layout, samples.data()).IsSuccess());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes other(c.layout.SampleBytes());
        EXPECT_EQ(vesk::CHtj2kDecoder().Decode(frame.data(), frame.size(), c.layout, other.data()).GetFirstMessage(),
                  vesk::text::kUndecodableFrame);
    }
}

// OpenJPEG's decoding of a frame in a child process of its own, as the
// decoder runs it, and how the child ended.
vesk::ChildEnd OpenJpegInChild(const Bytes& frame, const vesk::CFrameLayout& layout)
{
    const vesk::CJpeg2000Frame checked = vesk::CheckJpeg2000Frame(frame.data(), frame.size(), layout, true);
    if (checked.format == vesk::Jpeg2000Format::kRefused) return vesk::ChildEnd::kNotRun;
    auto decode = [&](std::uint8_t* out) {
        return vesk::DecodeWithOpenJpeg(frame.data(), frame.size(), layout, checked, out);
    };
    Bytes samples(layout.SampleBytes());
    return vesk::DecodeInChild(samples.size(), std::uint64_t{256} << 20, decode, samples.data());
}

// The frames of one code-block byte set to 0xFF, each byte in turn, up to
// the `count`th on which OpenJPEG ends on an assertion (a stuffed MEL byte
// that cannot be).
std::vector<Bytes> AbortingFrames(const Bytes& sound, const vesk::CFrameLayout& layout, std::size_t count)
{
    // The tile-part's data, after its start-of-data marker.
    const std::uint8_t kSod[] = {0xFF, 0x93};
    const auto data =
        static_cast<std::size_t>(std::search(sound.begin(), sound.end(), kSod, kSod + 2) - sound.begin()) + 2;
    std::vector<Bytes> aborting;
    for (std::size_t i = data; i + 2 < sound.size() && aborting.size() < count; ++i) {
        Bytes damaged = sound;
        if (damaged[i] == 0xFF) continue;
        damaged[i] = 0xFF;
        if (OpenJpegInChild(damaged, layout) == vesk::ChildEnd::kAborted) aborting.push_back(damaged);
    }
    return aborting;
}

// The decoder answers frames on which OpenJPEG aborts with its refusal, as
// it does any other frame it cannot decode; OpenJPEG outside a child of its
// own would have ended this process.
TEST(Htj2kDecoder, DamagedBlocksOnWhichOpenJpegAbortsAreRefused)
{
    if (!Installed("ojph_compress")) GTEST_SKIP() << "openjph-tools is not installed";
    vesk::test::TempDir dir;
    const Picture p = MakePicture(16, 16, 1, 8, false);
    const vesk::CFrameLayout layout = p.Layout();
    const std::vector<Bytes> aborting = AbortingFrames(EncodeHt(p, "-reversible true", dir), layout, 3);
    ASSERT_FALSE(aborting.empty());
    for (const Bytes& frame : aborting) {
        Bytes samples(layout.SampleBytes());
        EXPECT_EQ(vesk::CHtj2kDecoder().Decode(frame.data(), frame.size(), layout, samples.data()).GetFirstMessage(),
                  vesk::text::kUndecodableFrame);
    }
    const vesk::CJpeg2000Frame checked = vesk::CheckJpeg2000Frame(aborting[0].data(), aborting[0].size(), layout, true);
    Bytes samples(layout.SampleBytes());
    EXPECT_DEATH(vesk::DecodeWithOpenJpeg(aborting[0].data(), aborting[0].size(), layout, checked, samples.data()),
                 "Assertion");
}

// End to end: a file of the HTJ2K syntax read through the pixel source, its
// frame as it was made; the same file with a frame on which OpenJPEG aborts
// answers the refusal.
TEST(Htj2kDecoder, PixelSourceReadsFilesOfHtj2kFrames)
{
    if (!Installed("ojph_compress")) GTEST_SKIP() << "openjph-tools is not installed";
    vesk::test::TempDir dir;
    const Picture p = MakePicture(16, 16, 1, 8, false);
    const Bytes sound = EncodeHt(p, "-reversible true", dir);
    const std::vector<Bytes> aborting = AbortingFrames(sound, p.Layout(), 1);
    ASSERT_EQ(aborting.size(), 1u);
    vesk::test::Image image;
    image.layout = p.Layout();
    image.bits_stored = 8;
    image.samples.assign(p.values.begin(), p.values.end());
    const struct {
        const char* name;
        const Bytes& frame;
        bool decodes;
    } cases[] = {{"sound", sound, true}, {"damaged", aborting[0], false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir.path() / "htj2k.dcm").string();
        vesk::test::WriteImageFile(path, image, &c.frame, "1.2.840.10008.1.2.4.201");
        CDicomFile file;
        vesk::CPixelSource pixels;
        ASSERT_TRUE(file.Load(path.c_str()).IsSuccess());
        ASSERT_TRUE(pixels.Open(file.GetRoot()).IsSuccess());
        Bytes samples(pixels.GetDisplayLayout().frame.SampleBytes());
        const CResult result = pixels.ReadFrame(0, samples.data(), samples.size());
        if (c.decodes) {
            ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
            EXPECT_EQ(samples, image.samples);
        } else {
            EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
        }
    }
}

}  // namespace
