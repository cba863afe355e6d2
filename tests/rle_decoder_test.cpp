// RLE Lossless frames: frames encoded here for every layout the format has,
// Debian's pydicom files against their uncompressed twins, and malformed
// frames refused without reading past their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/frame_files.h"
#include "tests/named_case.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/image/messages.h"
#include "vesk/image/rle_decoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using vesk::test::kPydicomFiles;

// PackBits: runs of three or more equal bytes replicated, the rest literal.
Bytes PackBits(const Bytes& in)
{
    Bytes out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 128) ++run;
        if (run >= 3) {
            out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        std::size_t literal = 0;
        while (i + literal < in.size() && literal < 128 &&
               !(i + literal + 2 < in.size() && in[i + literal] == in[i + literal + 1] &&
                 in[i + literal] == in[i + literal + 2]))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                   in.begin() + static_cast<std::ptrdiff_t>(i + literal));
        i += literal;
    }
    if (out.size() % 2) out.push_back(0);  // segments are padded to even lengths
    return out;
}

// An RLE frame of little-endian samples: one segment per byte of each sample,
// the most significant first.
Bytes Encode(const Bytes& samples, const vesk::CFrameLayout& layout)
{
    const std::size_t width = static_cast<std::size_t>(layout.bits_allocated / 8);
    const std::size_t per_pixel = static_cast<std::size_t>(layout.samples_per_pixel);
    const std::size_t segments = width * per_pixel;
    Bytes frame(64, 0);
    frame[0] = static_cast<std::uint8_t>(segments);
    for (std::size_t s = 0; s < segments; ++s) {
        Bytes plane;
        for (std::size_t p = s / width * width + (width - 1 - s % width); p < samples.size(); p += segments)
            plane.push_back(samples[p]);
        const auto offset = static_cast<std::uint32_t>(frame.size());
        for (int b = 0; b < 4; ++b)
            frame[4 + 4 * s + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(offset >> (8 * b));
        const Bytes packed = PackBits(plane);
        frame.insert(frame.end(), packed.begin(), packed.end());
    }
    return frame;
}

Bytes Decode(const Bytes& frame, const vesk::CFrameLayout& layout, CResult* result)
{
    Bytes samples(layout.SampleBytes(), 0xEE);
    *result = vesk::CRleDecoder().Decode(frame.data(), frame.size(), layout, samples.data());
    return samples;
}

struct LayoutCase : vesk::test::NamedCase {
    vesk::CFrameLayout layout;
};

class RleLayouts : public testing::TestWithParam<LayoutCase> {};

// Noise with runs in it, through every segment layout, comes back exact.
TEST_P(RleLayouts, EncodedFramesDecodeExactly)
{
    const vesk::CFrameLayout& layout = GetParam().layout;
    Bytes samples(layout.SampleBytes());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>((i / 7) % 5 == 0 ? 0x33 : (i * 2654435761u) >> 13);
    CResult result;
    EXPECT_EQ(Decode(Encode(samples, layout), layout, &result), samples);
    EXPECT_TRUE(result.IsSuccess()) << result.GetFirstMessage();
}

INSTANTIATE_TEST_SUITE_P(Rle, RleLayouts,
                         testing::Values(LayoutCase{{"Grey8"}, {17, 9, 1, 8}}, LayoutCase{{"Grey16"}, {16, 5, 1, 16}},
                                         LayoutCase{{"Grey32"}, {3, 300, 1, 32}}, LayoutCase{{"Rgb8"}, {64, 4, 3, 8}},
                                         LayoutCase{{"Rgb16"}, {9, 9, 3, 16}}, LayoutCase{{"Rgb32"}, {5, 2, 3, 32}},
                                         LayoutCase{{"OnePixel"}, {1, 1, 1, 8}}),
                         vesk::test::CaseName());

// A frame of the wrong shape is refused with one message, never read past.
TEST(RleDecoder, MalformedFramesAreRefused)
{
    const vesk::CFrameLayout layout{8, 8, 1, 16};
    Bytes samples(layout.SampleBytes());
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 37);
    const Bytes good = Encode(samples, layout);
    std::vector<std::pair<std::string, Bytes>> bad;
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        // Cuts before the last segment's end leave a segment short.
        if (cut < good.size() - 1)
            bad.emplace_back("cut at " + std::to_string(cut),
                             Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    Bytes wrong_count = good;
    wrong_count[0] = 3;
    bad.emplace_back("three segments for two", wrong_count);
    Bytes offset_past_end = good;
    offset_past_end[8] = 0xFF;
    offset_past_end[9] = 0xFF;
    bad.emplace_back("second segment past the end", offset_past_end);
    Bytes offset_in_header = good;
    offset_in_header[4] = 8;
    bad.emplace_back("first segment inside the header", offset_in_header);
    for (const auto& [name, frame] : bad) {
        SCOPED_TRACE(name);
        CResult result;
        Decode(frame, layout, &result);
        EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
    }
    // Layouts the format has no segments for.
    CResult result;
    Decode(good, vesk::CFrameLayout{8, 8, 6, 32}, &result);
    EXPECT_EQ(result.GetFirstMessage(), vesk::text::kUndecodableFrame);
}

// Debian's pydicom test files: each RLE frame equals the same frame of its
// uncompressed twin, sample for sample.
TEST(RleDecoder, PydicomFilesEqualTheirTwins)
{
    const struct {
        const char* rle;
        const char* plain;
    } cases[] = {{"MR_small_RLE.dcm", "MR_small.dcm"},
                 {"rtdose_rle.dcm", "rtdose.dcm"},
                 {"rtdose_rle_1frame.dcm", "rtdose_1frame.dcm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rle);
        CDicomFile rle, plain;
        if (rle.Load((std::string(kPydicomFiles) + c.rle).c_str()).IsError() ||
            plain.Load((std::string(kPydicomFiles) + c.plain).c_str()).IsError())
            GTEST_SKIP() << "python3-pydicom's test files are not installed";
        auto word = [&rle](std::uint16_t element) { return vesk::test::ImageWord(rle, element); };
        const vesk::CFrameLayout layout{word(0x0011), word(0x0010), word(0x0002), word(0x0100)};
        vesk::CEncapsulatedFrames frames;
        ASSERT_TRUE(frames.Read(rle.GetRoot()).IsSuccess());
        const CElement* twin = plain.GetRoot()->SearchElement(0x7FE0, 0x0010);
        ASSERT_NE(twin, nullptr);
        ASSERT_EQ(static_cast<std::size_t>(twin->GetLength()),
                  layout.SampleBytes() * static_cast<std::size_t>(frames.GetFrameCount()));
        for (int i = 0; i < frames.GetFrameCount(); ++i) {
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(frames.ReadFrame(i, bytes).IsSuccess());
            CResult result;
            const Bytes decoded = Decode(bytes, layout, &result);
            ASSERT_TRUE(result.IsSuccess()) << "frame " << i;
            Bytes expected(layout.SampleBytes());
            ASSERT_TRUE(
                twin->CopyValue(static_cast<std::int64_t>(layout.SampleBytes()) * i, expected.data(), expected.size())
                    .IsSuccess());
            EXPECT_EQ(decoded, expected) << "frame " << i;
        }
    }
}

}  // namespace
