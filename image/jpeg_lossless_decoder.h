// JPEG lossless, process 14 (transfer syntaxes 1.2.840.10008.1.2.4.57 and
// .70): Huffman-coded differences from one of seven predictors, 2 to 16 bits
// a sample, one component or three, decoded with the C++ library alone.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CJpegLosslessDecoder : public CFrameDecoder {
public:
    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
};

}  // namespace vesk
