// JPEG 2000, lossless and lossy (transfer syntaxes 1.2.840.10008.1.2.4.90
// and .91), through OpenJPEG. A frame is a bare codestream or, as some
// writers store it, one wrapped in a JP2 file; its headers are checked
// against the layout before OpenJPEG reads them, and code blocks of HTJ2K's
// coder, which this syntax has none of, are refused.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CJpeg2000Decoder : public CFrameDecoder {
public:
    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
};

}  // namespace vesk
