// JPEG sequential DCT frames, Huffman-coded (processes 1, 2 and 4:
// transfer syntaxes 1.2.840.10008.1.2.4.50 and .51), of 12 or 8 bits into
// 16-bit samples, which Debian's libjpeg-turbo, built for 8 bits, does not
// decode; grey frames only, since 16-bit colour is not shown.
#pragma once

#include "image/frame_decoder.h"

namespace vesk {

class CJpegExtendedDecoder : public CFrameDecoder {
public:
    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
};

}  // namespace vesk
