// Any input as a JPEG, JPEG-LS or JPEG 2000 frame, of a layout its first
// three bytes choose: at most 64 x 64 pixels of 1 or 3 samples, of 8 bits or,
// for JPEG-LS and JPEG 2000, 16; JPEG frames stored as YCbCr or RGB.
#include <cstdint>
#include <vector>

#include "vesk/image/jpeg2000_decoder.h"
#include "vesk/image/jpeg_decoder.h"
#include "vesk/image/jpeg_ls_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    static const vesk::CJpegDecoder jpeg_ycbcr(false), jpeg_rgb(true);
    static const vesk::CJpegLsDecoder jpeg_ls;
    static const vesk::CJpeg2000Decoder jpeg2000;
    const vesk::CFrameDecoder* decoders[] = {&jpeg_ycbcr, &jpeg_rgb, &jpeg_ls, &jpeg2000};
    const int codec = data[2] >> 1 & 3;
    const int bits = codec >= 2 && data[2] & 8 ? 16 : 8;
    const vesk::CFrameLayout layout{1 + data[0] % 64, 1 + data[1] % 64, data[2] & 1 ? 3 : 1, bits};
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    decoders[codec]->Decode(data + 3, size - 3, layout, samples.data());
    return 0;
}
