// JPEG XL, lossless, a recompressed JPEG and lossy (transfer syntaxes
// 1.2.840.10008.1.2.4.110, .111 and .112), through libjxl. A frame is a bare
// codestream or one in the JPEG XL container.
//
// Before any pixel is decoded, the image header must declare the layout:
// its size, grey for 1 sample and RGB for 3, no alpha nor other extra
// channel, integer samples of at most the bits allocated, no animation, no
// preview and no orientation but the identity (a turned picture would leave
// it unclear whether Rows and Columns are those stored or those shown; an
// intrinsic size, a hint for display, changes nothing decoded and is let
// through); then the one frame shown must be the
// image's size, uncropped and last, so that a still image of layers, which
// may each be larger than the image, is refused before they are decoded. A
// lossy (XYB) frame whose colour is an ICC profile is refused too: libjxl
// would give it as linear sRGB, not as its samples were.
//
// What libjxl 0.7 keeps out of reach of these checks: the frames it decodes
// without showing them (references for patches, which may be of any size)
// and an ICC profile come before any event, and its memory manager sees the
// decoder object alone. So the frame is decoded in a child process whose
// memory is bounded by the frame's (image/child_decode.h): a frame that would
// claim more fails there, and the caller's memory is never at stake.
//
// Samples come out at the codestream's bit depth (a 12-bit image gives 0 to
// 4095), colour as RGB whatever transform the codestream holds. JPEG XL
// samples are unsigned: a signed frame's are their two's complement bits
// within bits stored, as with JPEG-LS.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CJpegXlDecoder final : public CFrameDecoder {
public:
    bool ConvertsYcbcr() const override { return true; }
    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
};

}  // namespace vesk
