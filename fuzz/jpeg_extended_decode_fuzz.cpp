// Any input as a 12-bit JPEG DCT frame (sequential or progressive), of a
// layout its first two bytes choose: at most 64 x 64 pixels of 16 bits, the
// columns less one in the low 6 bits of the first, colour in bit 6 (RGB
// stored in bit 7), the rows less one in the second.
#include <cstdint>
#include <vector>

#include "vesk/image/jpeg_extended_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const bool colour = data[0] & 0x40, stored_rgb = data[0] & 0x80;
    const vesk::CFrameLayout layout{1 + data[0] % 64, 1 + data[1] % 64, colour ? 3 : 1, 16};
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    vesk::CJpegExtendedDecoder(stored_rgb).Decode(data + 2, size - 2, layout, samples.data());
    return 0;
}
