// RLE Lossless (transfer syntax 1.2.840.10008.1.2.5): a header of segment
// offsets, then one PackBits segment per byte of each sample, the most
// significant byte first.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CRleDecoder : public CFrameDecoder {
public:
    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
};

}  // namespace vesk
