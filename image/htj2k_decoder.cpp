#include "vesk/image/htj2k_decoder.h"

#include "vesk/image/child_decode.h"
#include "vesk/image/jpeg2000_header.h"
#include "vesk/image/openjpeg_decode.h"

namespace {

// What OpenJPEG may claim beyond the caller's memory to decode the frame:
// some 13 bytes a sample (the image's and a tile's coefficients, 4 bytes a
// sample each, and the code blocks' data) and 2 MB for each of its threads,
// twice that here, and 64 MB for the library itself. A damaged frame that
// would have it claim more fails in its child.
std::uint64_t DecodeMemory(const vesk::CFrameLayout& layout, const vesk::CJpeg2000Frame& frame)
{
    const std::uint64_t samples = static_cast<std::uint64_t>(layout.columns) * static_cast<std::uint64_t>(layout.rows) *
                                  static_cast<std::uint64_t>(layout.samples_per_pixel);
    return (std::uint64_t{64} << 20) + samples * 24 + std::uint64_t{vesk::OpenJpegThreads(frame)} * (4 << 20);
}

}  // namespace

CResult vesk::CHtj2kDecoder::Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                                    std::uint8_t* samples) const
{
    const CJpeg2000Frame frame = CheckJpeg2000Frame(data, size, layout, true);
    if (frame.format == Jpeg2000Format::kRefused) return UndecodableFrame();
    // Plain code blocks alone are decoded here, as JPEG 2000's are.
    if (!frame.high_throughput)
        return DecodeWithOpenJpeg(data, size, layout, frame, samples) ? CResult() : UndecodableFrame();
    auto decode = [&](std::uint8_t* out) { return DecodeWithOpenJpeg(data, size, layout, frame, out); };
    if (DecodeInChild(layout.SampleBytes(), DecodeMemory(layout, frame), decode, samples) != ChildEnd::kDone)
        return UndecodableFrame();
    return CResult();
}
