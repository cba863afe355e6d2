// Any input as a JPEG XL frame, of the layout its first three bytes choose
// (fuzzed_frame.h).
#include "fuzzed_frame.h"
#include "vesk/image/jpegxl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vesk::CJpegXlDecoder decoder;
    return DecodeFuzzedFrame(decoder, data, size);
}
