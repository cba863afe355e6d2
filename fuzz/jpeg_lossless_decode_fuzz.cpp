// Any input as a JPEG lossless frame, of a layout its first three bytes
// choose: at most 64 x 64 pixels of 1 or 3 samples of 8 or 16 bits.
#include <cstdint>
#include <vector>

#include "vesk/image/jpeg_lossless_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const vesk::CFrameLayout layout{1 + data[0] % 64, 1 + data[1] % 64, data[2] & 1 ? 3 : 1, data[2] & 2 ? 16 : 8};
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    vesk::CJpegLosslessDecoder().Decode(data + 3, size - 3, layout, samples.data());
    return 0;
}
