#include "vesk/image/jpeg2000_decoder.h"

#include "vesk/image/jpeg2000_header.h"
#include "vesk/image/openjpeg_decode.h"

CResult vesk::CJpeg2000Decoder::Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                                       std::uint8_t* samples) const
{
    const CJpeg2000Frame frame = CheckJpeg2000Frame(data, size, layout, false);
    if (frame.format == Jpeg2000Format::kRefused || !DecodeWithOpenJpeg(data, size, layout, frame, samples))
        return UndecodableFrame();
    return CResult();
}
