#include "vesk/image/jpegxl_decoder.h"

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include <algorithm>
#include <memory>

#include "vesk/image/child_decode.h"
#include "vesk/image/cpu_count.h"
#include "vesk/image/frame_starts.h"

namespace {

struct DecoderDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDeleter {
    void operator()(void* runner) const { JxlResizableParallelRunnerDestroy(runner); }
};

// Whether the image header declares the layout and nothing that would change
// what is decoded into it.
bool Declares(const JxlBasicInfo& info, const vesk::CFrameLayout& layout)
{
    return info.xsize == static_cast<std::uint32_t>(layout.columns) &&
           info.ysize == static_cast<std::uint32_t>(layout.rows) &&
           info.num_color_channels == static_cast<std::uint32_t>(layout.samples_per_pixel) &&
           info.num_extra_channels == 0 && info.alpha_bits == 0 && info.exponent_bits_per_sample == 0 &&
           info.bits_per_sample >= 1 && info.bits_per_sample <= static_cast<std::uint32_t>(layout.bits_allocated) &&
           !info.have_animation && !info.have_preview && info.orientation == JXL_ORIENT_IDENTITY;
}

// The one frame shown: the whole image, last, put over nothing.
bool IsWholeImage(const JxlFrameHeader& frame, const JxlBasicInfo& info)
{
    const JxlLayerInfo& layer = frame.layer_info;
    return frame.is_last && !layer.have_crop && layer.xsize == info.xsize && layer.ysize == info.ysize &&
           layer.blend_info.blendmode == JXL_BLEND_REPLACE;
}

// libjxl 0.7 gives integers at the full range of the output type (a 12-bit
// sample v as v * 65535 / 4095, rounded); this brings them back to the
// codestream's `bits`, rounding to nearest (no ties: the full ranges are
// odd). Lossless samples come back exactly, their levels landing at least
// one apart.
template <unsigned kFull>
void ToBitDepth(std::uint8_t* samples, std::size_t count, unsigned bits)
{
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    if (top == kFull) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (kFull == 255) {
            samples[i] = static_cast<std::uint8_t>((samples[i] * top + kFull / 2) / kFull);
        } else {
            std::uint8_t* s = samples + 2 * i;
            const std::uint32_t v = ((s[0] | std::uint32_t{s[1]} << 8) * top + kFull / 2) / kFull;
            s[0] = static_cast<std::uint8_t>(v);
            s[1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
}

// The threads libjxl's groups are decoded on: as many as it suggests for the
// frame's size, within the CPUs this process may use; on one, the caller's
// thread alone.
unsigned DecodeThreads(const vesk::CFrameLayout& layout)
{
    return std::min<unsigned>(JxlResizableParallelRunnerSuggestThreads(static_cast<std::uint64_t>(layout.columns),
                                                                       static_cast<std::uint64_t>(layout.rows)),
                              vesk::UsableCpuCount());
}

// What libjxl may claim beyond the caller's memory: its 32-bit planes of the
// frame (some 12 bytes a sample, twice that here), each thread's stack, and
// 64 MB for the library itself. libjxl 0.7 allocates outside any memory
// manager it is given, so a damaged frame that would have it claim more
// fails in its child.
std::uint64_t DecodeMemory(const vesk::CFrameLayout& layout, unsigned threads)
{
    const std::uint64_t samples = static_cast<std::uint64_t>(layout.columns) * static_cast<std::uint64_t>(layout.rows) *
                                  static_cast<std::uint64_t>(layout.samples_per_pixel);
    return (std::uint64_t{64} << 20) + samples * 24 + std::uint64_t{threads} * (9 << 20);
}

bool DecodeFrame(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout, unsigned threads,
                 std::uint8_t* samples)
{
    const std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(nullptr));
    JxlDecoder* d = decoder.get();
    // Without coalescing, every frame shown comes with its own header, so that
    // a layer of another size is refused before it is decoded; the
    // orientation kept, so that the header tells it.
    if (!d ||
        JxlDecoderSubscribeEvents(
            d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetCoalescing(d, JXL_FALSE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(d, JXL_TRUE) != JXL_DEC_SUCCESS)
        return false;
    std::unique_ptr<void, RunnerDeleter> runner;
    if (threads > 1) {
        runner.reset(JxlResizableParallelRunnerCreate(nullptr));
        if (!runner) return false;
        JxlResizableParallelRunnerSetThreads(runner.get(), threads);
        if (JxlDecoderSetParallelRunner(d, JxlResizableParallelRunner, runner.get()) != JXL_DEC_SUCCESS) return false;
    }
    if (JxlDecoderSetInput(d, data, size) != JXL_DEC_SUCCESS) return false;
    JxlDecoderCloseInput(d);

    const bool wide = layout.bits_allocated == 16;
    const JxlPixelFormat format{static_cast<std::uint32_t>(layout.samples_per_pixel),
                                wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_LITTLE_ENDIAN, 0};
    const std::size_t bytes = layout.SampleBytes();
    JxlBasicInfo info{};
    bool decoded = false;
    for (;;) {
        switch (JxlDecoderProcessInput(d)) {
        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS || !Declares(info, layout)) return false;
            break;
        case JXL_DEC_COLOR_ENCODING: {
            // An XYB frame comes out in its original colour space when that is
            // one libjxl names, and as linear sRGB when it is an ICC profile.
            JxlColorEncoding colour;
            if (!info.uses_original_profile &&
                JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &colour) !=
                    JXL_DEC_SUCCESS)
                return false;
            break;
        }
        case JXL_DEC_FRAME: {
            JxlFrameHeader frame;
            if (JxlDecoderGetFrameHeader(d, &frame) != JXL_DEC_SUCCESS || !IsWholeImage(frame, info)) return false;
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            std::size_t needed = 0;
            if (JxlDecoderImageOutBufferSize(d, &format, &needed) != JXL_DEC_SUCCESS || needed != bytes ||
                JxlDecoderSetImageOutBuffer(d, &format, samples, bytes) != JXL_DEC_SUCCESS)
                return false;
            break;
        }
        case JXL_DEC_FULL_IMAGE: decoded = true; break;
        case JXL_DEC_SUCCESS: {
            if (!decoded) return false;
            const std::size_t count = bytes / (wide ? 2 : 1);
            if (wide)
                ToBitDepth<65535>(samples, count, info.bits_per_sample);
            else
                ToBitDepth<255>(samples, count, info.bits_per_sample);
            return true;
        }
        // An error, or input that ends before the frame does.
        default: return false;
        }
    }
}

}  // namespace

CResult vesk::CJpegXlDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                     std::uint8_t* samples) const
{
    if ((layout.bits_allocated != 8 && layout.bits_allocated != 16) ||
        (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3) || layout.columns < 1 || layout.rows < 1 ||
        !OpensJpegXlFrame(data, size))
        return vesk::UndecodableFrame();
    const unsigned threads = DecodeThreads(layout);
    auto decode = [&](std::uint8_t* out) { return DecodeFrame(data, size, layout, threads, out); };
    if (DecodeInChild(layout.SampleBytes(), DecodeMemory(layout, threads), decode, samples) != ChildEnd::kDone)
        return vesk::UndecodableFrame();
    return CResult();
}
