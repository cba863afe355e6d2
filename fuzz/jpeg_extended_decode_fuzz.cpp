// Any input as a 12-bit JPEG extended frame, of a layout its first two bytes
// choose: at most 64 x 64 grey pixels of 16 bits.
#include <cstdint>
#include <vector>

#include "image/jpeg_extended_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const vesk::CFrameLayout layout{1 + data[0] % 64, 1 + data[1] % 64, 1, 16};
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    vesk::CJpegExtendedDecoder().Decode(data + 2, size - 2, layout, samples.data());
    return 0;
}
