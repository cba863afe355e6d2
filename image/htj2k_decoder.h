// High-Throughput JPEG 2000 (transfer syntaxes 1.2.840.10008.1.2.4.201,
// .202 and .203) through OpenJPEG, as JPEG 2000 is: the same frame forms,
// header check and colour. Debian 12's OpenJPEG (2.5.0) decodes sound code
// blocks of HTJ2K's coder, but aborts the process on an assertion in its
// block decoder when their bits are damaged, so a frame that has any is
// decoded in a child process, whose end, however it comes, is no more than
// the frame's refusal.
#pragma once

#include "vesk/image/frame_decoder.h"

namespace vesk {

class CHtj2kDecoder final : public CFrameDecoder {
public:
    CResult Decode(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                   std::uint8_t* samples) const override;
};

}  // namespace vesk
