// JPEG 2000 frames: subsampled components, written here with OpenJPEG's
// encoder, brought to the full frame sample for sample; the codestream in
// the JP2 box shapes writers use; and hostile headers, built here, refused
// before OpenJPEG is given them, while the same headers with sane values
// pass the check.
#include <gtest/gtest.h>

#include <openjpeg.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "tests/jpeg2000_frames.h"
#include "vesk/image/htj2k_decoder.h"
#include "vesk/image/jpeg2000_decoder.h"
#include "vesk/image/jpeg2000_header.h"
#include "vesk/image/messages.h"

namespace {

using vesk::test::Append;
using vesk::test::Box;
using vesk::test::Bytes;
using vesk::test::CodestreamBox;
using vesk::test::Join;
using vesk::test::Jp2Start;
using vesk::test::Length;
using vesk::test::Put16;
using vesk::test::Put32;
using vesk::test::Segment;

// ---- Frames written with OpenJPEG's encoder, losslessly.

struct Plane {
    unsigned dx = 1, dy = 1;
    std::vector<int> samples;  // ceil(width / dx) x ceil(height / dy)
};

OPJ_SIZE_T WriteOut(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* out = static_cast<Bytes*>(user);
    out->insert(out->end(), static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + bytes);
    return bytes;
}
OPJ_OFF_T SkipOut(OPJ_OFF_T bytes, void* user)
{
    auto* out = static_cast<Bytes*>(user);
    out->resize(out->size() + static_cast<std::size_t>(bytes));
    return bytes;
}
OPJ_BOOL SeekOut(OPJ_OFF_T, void*)
{
    return OPJ_FALSE;
}

Bytes Encode(unsigned width, unsigned height, unsigned precision, const std::vector<Plane>& planes)
{
    std::vector<opj_image_cmptparm_t> parameters(planes.size());
    for (std::size_t c = 0; c < planes.size(); ++c) {
        opj_image_cmptparm_t& p = parameters[c];
        std::memset(&p, 0, sizeof p);
        p.dx = planes[c].dx;
        p.dy = planes[c].dy;
        p.w = (width + p.dx - 1) / p.dx;
        p.h = (height + p.dy - 1) / p.dy;
        p.prec = precision;
    }
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(planes.size()), parameters.data(),
                                          planes.size() == 3 ? OPJ_CLRSPC_SYCC : OPJ_CLRSPC_GRAY);
    image->x1 = width;
    image->y1 = height;
    for (std::size_t c = 0; c < planes.size(); ++c)
        std::copy(planes[c].samples.begin(), planes[c].samples.end(), image->comps[c].data);
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = 2;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    Bytes out;
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, WriteOut);
    opj_stream_set_skip_function(stream, SkipOut);
    opj_stream_set_seek_function(stream, SeekOut);
    const bool ok = opj_setup_encoder(codec, &settings, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    EXPECT_TRUE(ok);
    return out;
}

std::vector<Plane> RandomPlanes(unsigned width, unsigned height, unsigned precision,
                                std::initializer_list<std::pair<unsigned, unsigned>> steps)
{
    std::mt19937 random(width * 131 + height);
    std::vector<Plane> planes;
    for (const auto& step : steps) {
        Plane plane{step.first, step.second, {}};
        plane.samples.resize(((width + step.first - 1) / step.first) * ((height + step.second - 1) / step.second));
        for (int& s : plane.samples) s = static_cast<int>(random() % (1u << precision));
        planes.push_back(plane);
    }
    return planes;
}

// The frame a decoder gives for the planes: each sample over the dx x dy
// pixels from its own on, little endian at 16 bits.
Bytes Upsampled(unsigned width, unsigned height, int bits, const std::vector<Plane>& planes)
{
    const std::size_t count = planes.size(), bytes = static_cast<std::size_t>(bits / 8);
    Bytes out(std::size_t{width} * height * count * bytes);
    for (std::size_t c = 0; c < count; ++c) {
        const Plane& p = planes[c];
        const unsigned plane_width = (width + p.dx - 1) / p.dx;
        for (std::size_t i = 0; i < p.samples.size(); ++i) {
            const unsigned u = static_cast<unsigned>(i % plane_width), v = static_cast<unsigned>(i / plane_width);
            for (unsigned y = v * p.dy; y < (v + 1) * p.dy && y < height; ++y)
                for (unsigned x = u * p.dx; x < (u + 1) * p.dx && x < width; ++x)
                    for (std::size_t b = 0; b < bytes; ++b)
                        out[((std::size_t{y} * width + x) * count + c) * bytes + b] =
                            static_cast<std::uint8_t>(p.samples[i] >> (8 * b));
        }
    }
    return out;
}

TEST(Jpeg2000Decoder, SubsampledComponentsCoverTheFrame)
{
    const struct {
        const char* name;
        unsigned width, height, precision;
        int bits;
        std::initializer_list<std::pair<unsigned, unsigned>> steps;
    } cases[] = {
        {"4:2:2", 16, 8, 8, 8, {{1, 1}, {2, 1}, {2, 1}}},
        {"4:2:0, odd size", 17, 9, 8, 8, {{1, 1}, {2, 2}, {2, 2}}},
        {"4:2:0, 12 bits", 11, 7, 12, 16, {{1, 1}, {2, 2}, {2, 2}}},
        {"every component subsampled", 10, 7, 8, 8, {{2, 1}, {3, 2}, {1, 4}}},
        {"monochrome, subsampled", 9, 6, 16, 16, {{3, 2}}},
        {"not subsampled", 13, 5, 8, 8, {{1, 1}, {1, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Plane> planes = RandomPlanes(c.width, c.height, c.precision, c.steps);
        const Bytes frame = Encode(c.width, c.height, c.precision, planes);
        const vesk::CFrameLayout layout{static_cast<int>(c.width), static_cast<int>(c.height),
                                        static_cast<int>(planes.size()), c.bits};
        Bytes samples(layout.SampleBytes(), 0xEE);
        const CResult result = vesk::CJpeg2000Decoder().Decode(frame.data(), frame.size(), layout, samples.data());
        ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
        EXPECT_EQ(samples, Upsampled(c.width, c.height, c.bits, planes));
    }
}

// ---- JP2 files around a codestream.

TEST(Jpeg2000Decoder, CodestreamInJp2BoxesWithLengthsThatFit)
{
    const int width = 12, height = 10;
    const std::vector<Plane> planes = RandomPlanes(width, height, 8, {{1, 1}});
    const Bytes codestream = Encode(width, height, 8, planes);
    const vesk::CFrameLayout layout{width, height, 1, 8};
    const Bytes expected = Upsampled(width, height, 8, planes);
    const Bytes start = Jp2Start(width, height);
    const auto whole = static_cast<std::int64_t>(codestream.size());
    const struct {
        const char* name;
        Bytes file;
        bool decodes;
    } cases[] = {
        {"box length", Join(start, CodestreamBox(codestream, Length::kBox)), true},
        {"8-byte length", Join(start, CodestreamBox(codestream, Length::kLong)), true},
        {"to the end", Join(start, CodestreamBox(codestream, Length::kToEnd)), true},
        {"box past the end", Join(start, CodestreamBox(codestream, Length::kBox, 1)), false},
        {"8-byte length past the end", Join(start, CodestreamBox(codestream, Length::kLong, 1)), false},
        {"8-byte length of 4 GB more", Join(start, CodestreamBox(codestream, Length::kLong, std::int64_t{1} << 32)),
         false},
        {"box shorter than its header", Join(start, CodestreamBox(codestream, Length::kBox, -whole - 1)), false},
        {"8-byte length shorter than its header", Join(start, CodestreamBox(codestream, Length::kLong, -whole - 1)),
         false},
        {"palette",
         Join(Jp2Start(width, height, Box("pclr", {0, 2, 1, 7, 0, 0})), CodestreamBox(codestream, Length::kBox)),
         false},
        {"header box past the end", Bytes(start.begin(), start.end() - 4), false},
        {"no codestream box", start, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes samples(layout.SampleBytes());
        const CResult result = vesk::CJpeg2000Decoder().Decode(c.file.data(), c.file.size(), layout, samples.data());
        if (c.decodes) {
            ASSERT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
            EXPECT_EQ(samples, expected);
        } else {
            EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
        }
    }
}

// ---- Headers built here.

struct Header {
    std::uint32_t width = 64, height = 64, x0 = 0, y0 = 0;
    std::uint32_t tile_width = 64, tile_height = 64, tile_x0 = 0, tile_y0 = 0;
    unsigned components = 1, component_count = 0;  // SIZ's count, `components` if 0
    unsigned precision = 8, dx = 1;
    unsigned layers = 1, levels = 5, block = 4;  // code-block exponent less 2
    unsigned block_style = 0;                    // SPcod's code-block style
    std::vector<std::uint8_t> precincts;         // none: the largest
    unsigned tiles = 1;                          // tile-parts written
    std::size_t body = 4;                        // bytes of each after SOD
    Bytes main_extra, tile_extra;                // segments after COD, after SOT
    std::size_t cut = 0;                         // bytes cut off the end
};

Bytes Cod(unsigned layers, unsigned levels, unsigned block, const std::vector<std::uint8_t>& precincts,
          unsigned block_style = 0)
{
    Bytes body{static_cast<std::uint8_t>(precincts.empty() ? 0 : 1), 0};
    Put16(body, layers);
    for (unsigned b : {0u, levels, block, block, block_style, 1u}) body.push_back(static_cast<std::uint8_t>(b));
    Append(body, precincts);
    return Segment(0xFF52, body);
}

Bytes Codestream(const Header& h)
{
    Bytes siz;
    Put16(siz, 0);
    for (std::uint32_t v : {h.width, h.height, h.x0, h.y0, h.tile_width, h.tile_height, h.tile_x0, h.tile_y0})
        Put32(siz, v);
    const unsigned count = h.component_count ? h.component_count : h.components;
    Put16(siz, count);
    for (unsigned c = 0; c < count; ++c)
        for (unsigned b : {h.precision - 1, h.dx, 1u}) siz.push_back(static_cast<std::uint8_t>(b));
    Bytes out{0xFF, 0x4F};
    Append(out, Segment(0xFF51, siz));
    Append(out, Cod(h.layers, h.levels, h.block, h.precincts, h.block_style));
    Bytes qcd{0x40};
    qcd.resize(2 + 3 * h.levels, 0x40);
    Append(out, Segment(0xFF5C, qcd));
    Append(out, h.main_extra);
    for (unsigned t = 0; t < h.tiles; ++t) {
        Bytes sot;
        Put16(sot, t);
        Put32(sot, static_cast<std::uint32_t>(12 + h.tile_extra.size() + 2 + h.body));
        sot.push_back(0);
        sot.push_back(1);
        Append(out, Segment(0xFF90, sot));
        Append(out, h.tile_extra);
        out.insert(out.end(), {0xFF, 0x93});
        out.resize(out.size() + h.body, 0);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    out.resize(out.size() - h.cut);
    return out;
}

// A hostile header, and the same shape with values an encoder writes.
struct HeaderCase {
    const char* name;
    vesk::CFrameLayout layout;
    void (*shape)(Header& h, bool hostile);
    // About HTJ2K's block coder, which the HTJ2K syntaxes allow.
    bool plain_only = false;
};

// A capabilities segment: the bits of Pcap, then `ccap` 16-bit Ccap, one
// for each bit set in a sound one. 0x00020000 is HTJ2K's.
Bytes Cap(std::uint32_t parts, unsigned ccap)
{
    Bytes body;
    Put32(body, parts);
    for (unsigned i = 0; i < ccap; ++i) Put16(body, 0);
    return Segment(0xFF50, body);
}

const HeaderCase kHeaderCases[] = {
    {"65535 tiles of one pixel",
     {65535, 1, 1, 8},
     [](Header& h, bool hostile) {
         h.width = 65535;
         h.height = h.tile_height = 1;
         h.levels = 0;
         h.tile_width = hostile ? 1 : 16;
         h.tiles = hostile ? 1 : 4096;
     }},
    {"2048 tiles of 1000 components for a frame of 64 x 1",
     {64, 1, 1, 8},
     [](Header& h, bool hostile) {
         h.width = hostile ? 2048 : 64;
         h.height = h.tile_width = h.tile_height = 1;
         h.component_count = hostile ? 1000 : 0;
         h.levels = 0;
         h.tiles = hostile ? 1 : 64;
     }},
    {"components of another layout",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { h.component_count = hostile ? 3 : 1; }},
    {"65531 layers",
     {63, 33, 1, 8},
     [](Header& h, bool hostile) {
         h.width = 63;
         h.height = 33;
         h.layers = hostile ? 65531 : 10;
     }},
    {"33 decomposition levels", {64, 64, 1, 8}, [](Header& h, bool hostile) { h.levels = hostile ? 33 : 32; }},
    {"a tile-part's 65535 layers",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { h.tile_extra = Cod(hostile ? 65535 : 10, 5, 4, {}); }},
    {"precision above bits allocated", {64, 64, 1, 8}, [](Header& h, bool hostile) { h.precision = hostile ? 12 : 8; }},
    {"tiles before the image",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) {
         h.x0 = 10;
         h.width = 74;
         h.tile_width = hostile ? 10 : 11;  // the first tile ends where the image starts
         h.tiles = hostile ? 1 : 7;
     }},
    {"tiles of no width", {64, 64, 1, 8}, [](Header& h, bool hostile) { h.tile_width = hostile ? 0 : 64; }},
    {"precincts of one sample",
     {4096, 4096, 1, 8},
     [](Header& h, bool hostile) {
         h.width = h.height = h.tile_width = h.tile_height = 4096;
         h.precincts = hostile ? std::vector<std::uint8_t>{0x00, 0x11, 0x11, 0x11, 0x11, 0x11}
                               : std::vector<std::uint8_t>(6, 0x77);
         h.body = 2000;  // a byte for each of the sane frame's 1365 packets
     }},
    // Code blocks of 4 x 4 samples, the smallest the format allows, are
    // sane; in precincts of 2 x 2 they are as many as the samples.
    {"code blocks of 4 x 4 samples in precincts of 2 x 2",
     {1024, 1024, 1, 8},
     [](Header& h, bool hostile) {
         h.width = h.height = h.tile_width = h.tile_height = 1024;
         h.block = 0;
         if (hostile) h.precincts = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
     }},
    // HTJ2K's block coder, whose decoder in OpenJPEG 2.5.0 aborts on damaged
    // blocks; the other style bits (here bypass and reset) are sane.
    {"high-throughput code blocks",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { h.block_style = hostile ? 0x40 : 0x03; },
     true},
    {"high-throughput code blocks of one tile-part",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { h.tile_extra = Cod(1, 5, 4, {}, hostile ? 0xC0 : 0x00); },
     true},
    {"capabilities of more Ccap than Pcap has bits",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { h.main_extra = Cap(0x00020000, hostile ? 2 : 1); }},
    {"capabilities of fewer Ccap than Pcap has bits",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { h.main_extra = Cap(0x00020001, hostile ? 1 : 2); }},
    {"capabilities without Pcap",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) {
         h.main_extra = hostile ? Segment(0xFF50, {0x00, 0x02}) : Cap(0, 0);
     }},
    {"capabilities in a tile-part",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { (hostile ? h.tile_extra : h.main_extra) = Cap(0x00020000, 1); }},
    {"profile of an odd length",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) {
         h.main_extra = Segment(0xFF59, hostile ? Bytes{0, 0, 1} : Bytes{0, 1});
     }},
    {"profile of no number",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) {
         h.main_extra = Segment(0xFF59, hostile ? Bytes{} : Bytes{0, 1, 0, 2});
     }},
    {"a marker OpenJPEG does not know",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) {
         h.main_extra = hostile ? Segment(0xFF7F, {0xFF, 0x52}) : Segment(0xFF64, {0, 1});
     }},
    {"SIZ segment cut short",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) { h.cut = hostile ? Codestream(h).size() - 20 : 0; }},  // 14 bytes of its 41
    {"a tile-part segment past its tile-part",
     {64, 64, 1, 8},
     [](Header& h, bool hostile) {
         h.tile_extra = Bytes{0xFF, 0x64, static_cast<std::uint8_t>(hostile ? 0x10 : 0x00), 0x02};
     }},
};

// The case's frame; under an HTJ2K syntax, of HTJ2K's code blocks.
Bytes CaseFrame(const HeaderCase& c, bool hostile, bool high_throughput)
{
    Header h;
    if (high_throughput) h.block_style = 0x40;
    c.shape(h, hostile);
    return Codestream(h);
}

// The hostile headers are refused by the check under the syntaxes of both
// coders, and so by their decoders before OpenJPEG is given them (under
// valgrind no opj_ function is reached); the sane ones pass the check.
TEST(Jpeg2000Header, HostileHeadersAreRefusedSaneOnesPass)
{
    const vesk::CJpeg2000Decoder jpeg2000;
    const vesk::CHtj2kDecoder htj2k;
    for (const bool high_throughput : {false, true}) {
        for (const HeaderCase& c : kHeaderCases) {
            if (high_throughput && c.plain_only) continue;
            SCOPED_TRACE(std::string(c.name) + (high_throughput ? ", HTJ2K" : ", JPEG 2000"));
            const Bytes sane = CaseFrame(c, false, high_throughput), hostile = CaseFrame(c, true, high_throughput);
            const vesk::CJpeg2000Frame frame =
                vesk::CheckJpeg2000Frame(sane.data(), sane.size(), c.layout, high_throughput);
            EXPECT_EQ(frame.format, vesk::Jpeg2000Format::kCodestream);
            EXPECT_EQ(frame.high_throughput, high_throughput);
            EXPECT_EQ(vesk::CheckJpeg2000Frame(hostile.data(), hostile.size(), c.layout, high_throughput).format,
                      vesk::Jpeg2000Format::kRefused);
            Bytes samples(c.layout.SampleBytes());
            const vesk::CFrameDecoder& decoder =
                high_throughput ? static_cast<const vesk::CFrameDecoder&>(htj2k) : jpeg2000;
            EXPECT_EQ(decoder.Decode(hostile.data(), hostile.size(), c.layout, samples.data()).GetFirstMessage(),
                      vesk::text::kUndecodableFrame);
        }
    }
}

// HTJ2K's code blocks chosen for the whole frame, for one component or one
// tile, or beside plain ones in a tile-component: an HTJ2K syntax's frame
// has them, and under a plain JPEG 2000 syntax it is refused.
TEST(Jpeg2000Header, HighThroughputBlocksAreFoundWhereverChosen)
{
    const struct {
        const char* name;
        void (*shape)(Header& h);
        bool high_throughput;
    } cases[] = {
        {"none", [](Header&) {}, false},
        {"the frame's", [](Header& h) { h.block_style = 0x40; }, true},
        {"the frame's, mixed with plain ones", [](Header& h) { h.block_style = 0xC0; }, true},
        {"a component's",
         [](Header& h) {
             h.main_extra = Segment(0xFF53, {0, 0, 5, 4, 4, 0x40, 1});
         },
         true},
        {"a tile's", [](Header& h) { h.tile_extra = Cod(1, 5, 4, {}, 0x40); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Header h;
        c.shape(h);
        const Bytes frame = Codestream(h);
        const vesk::CFrameLayout layout{64, 64, 1, 8};
        const vesk::CJpeg2000Frame checked = vesk::CheckJpeg2000Frame(frame.data(), frame.size(), layout, true);
        EXPECT_EQ(checked.format, vesk::Jpeg2000Format::kCodestream);
        EXPECT_EQ(checked.high_throughput, c.high_throughput);
        EXPECT_EQ(vesk::CheckJpeg2000Frame(frame.data(), frame.size(), layout, false).format,
                  c.high_throughput ? vesk::Jpeg2000Format::kRefused : vesk::Jpeg2000Format::kCodestream);
    }
}

}  // namespace
