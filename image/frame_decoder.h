// The decoders of compressed frames share this shape: one frame's bytes in,
// its samples out at the file's bits allocated, little endian, the samples
// of a pixel one after the other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk/dicom/result.h"
#include "vesk/image/messages.h"

namespace vesk {

struct CFrameLayout {
    int columns = 0;
    int rows = 0;
    int samples_per_pixel = 1;
    int bits_allocated = 8;

    // Bytes of the decoded frame.
    std::size_t SampleBytes() const
    {
        return static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) *
               static_cast<std::size_t>(samples_per_pixel) * static_cast<std::size_t>(bits_allocated / 8);
    }
};

// What every decoder answers for data that is not the frame.
inline CResult UndecodableFrame()
{
    return CResult::Failure(CResult::kFailure, vesk::text::kUndecodableFrame);
}

class CFrameDecoder {
public:
    virtual ~CFrameDecoder() = default;
    // True for a codec that turns YCbCr into RGB itself; the others give
    // colour samples as they were stored.
    virtual bool ConvertsYcbcr() const { return false; }
    // Writes layout.SampleBytes() bytes to `samples`; fails, with a message,
    // for data that does not decode to exactly that frame.
    virtual CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                           std::uint8_t* samples) const = 0;
};

}  // namespace vesk
