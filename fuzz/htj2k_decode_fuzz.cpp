// Any input as an HTJ2K frame, of the layout its first three bytes choose
// (fuzzed_frame.h). A frame of HTJ2K's
// code blocks is decoded in a child process: its crash is no finding, but
// a sanitizer's report there still ends it through libFuzzer's callback,
// which writes the input out.
#include "fuzzed_frame.h"
#include "vesk/image/htj2k_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vesk::CHtj2kDecoder decoder;
    return DecodeFuzzedFrame(decoder, data, size);
}
