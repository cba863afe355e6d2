// JPEG DCT frames, Huffman-coded, sequential and progressive (transfer
// syntaxes 1.2.840.10008.1.2.4.50, .51, .53 and .55), of 12 or 8 bits into
// 16-bit samples, which Debian's libjpeg-turbo, built for 8 bits, does not
// decode: grey, and colour of any sampling factors as RGB, every sample as
// the IJG library computes it. Colour is turned from YCbCr as the 8-bit
// decoder turns it: unless the file says RGB, by what the frame says
// (a JFIF marker: YCbCr; else an Adobe marker's transform; else the
// component identifiers 'R', 'G', 'B' for RGB), YCbCr when it says nothing.
// Refused beside damaged frames: a progression that skips or repeats a
// coefficient's bits, and a frame whose scans go over its blocks more than
// 32 times in all.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CJpegExtendedDecoder : public CFrameDecoder {
public:
    // `stored_rgb`: the file says its colour frames are RGB, not YCbCr.
    explicit CJpegExtendedDecoder(bool stored_rgb = false) : stored_rgb_(stored_rgb) {}

    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
    bool ConvertsYcbcr() const override { return true; }

private:
    bool stored_rgb_;
};

}  // namespace vesk
