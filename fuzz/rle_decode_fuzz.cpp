// Any input as an RLE Lossless frame, of a layout its first four bytes
// choose: at most 64 x 64 pixels of 1 to 4 samples of 8, 16 or 32 bits.
#include <cstdint>
#include <vector>

#include "vesk/image/rle_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    const vesk::CFrameLayout layout{1 + data[0] % 64, 1 + data[1] % 64, 1 + data[2] % 4, 8 << (data[3] % 3)};
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    vesk::CRleDecoder().Decode(data + 4, size - 4, layout, samples.data());
    return 0;
}
