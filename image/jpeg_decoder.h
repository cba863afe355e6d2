// JPEG baseline, extended and progressive, 8 bits (transfer syntaxes
// 1.2.840.10008.1.2.4.50, .51 and .55), through libjpeg-turbo. Colour comes
// out as RGB: YCbCr frames are converted, frames stored as RGB (photometric
// RGB) are taken as they are. Refused: arithmetic coding, a frame whose
// scans go over its blocks more than 32 times in all, a frame whose buffers
// would take more than 64 MB beyond its samples.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CJpegDecoder : public CFrameDecoder {
public:
    // `stored_rgb`: the file says its colour frames are RGB, not YCbCr.
    explicit CJpegDecoder(bool stored_rgb = false) : stored_rgb_(stored_rgb) {}

    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
    bool ConvertsYcbcr() const override { return true; }

private:
    bool stored_rgb_;
};

}  // namespace vesk
