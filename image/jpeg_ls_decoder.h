// JPEG-LS, lossless and near-lossless (transfer syntaxes 1.2.840.10008.1.2.4.80
// and .81), through CharLS.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CJpegLsDecoder : public CFrameDecoder {
public:
    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
};

}  // namespace vesk
