// Any input as a JPEG 2000 frame behind five bytes that choose its layout:
// columns and rows less one (16 bits each, little endian), then 1 or 3
// samples (bit 0) of 8 or 16 bits (bit 1), under a plain JPEG 2000 or an
// HTJ2K syntax (bit 2). Only the check that stands before OpenJPEG runs,
// many times faster than the whole decoder.
#include <cstdint>

#include "vesk/image/jpeg2000_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    const vesk::CFrameLayout layout{1 + (data[0] | data[1] << 8), 1 + (data[2] | data[3] << 8), data[4] & 1 ? 3 : 1,
                                    data[4] & 2 ? 16 : 8};
    vesk::CheckJpeg2000Frame(data + 5, size - 5, layout, (data[4] & 4) != 0);
    return 0;
}
