// A JPEG 2000 frame, of plain or high-throughput code blocks, that has
// passed CheckJpeg2000Frame, decoded by OpenJPEG. Colour comes out as the
// codestream's components, subsampled ones (YBR 4:2:2, 4:2:0) brought to
// the full frame; a codestream with its colour transform (YBR_RCT, YBR_ICT)
// is turned back into RGB by OpenJPEG.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk/image/frame_decoder.h"
#include "vesk/image/jpeg2000_header.h"

namespace vesk {

// The threads OpenJPEG decodes each tile of the frame on.
unsigned OpenJpegThreads(const CJpeg2000Frame& frame);

// Writes layout.SampleBytes() bytes to `samples`; false when OpenJPEG fails
// or its image is not of the layout.
bool DecodeWithOpenJpeg(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                        const CJpeg2000Frame& frame, std::uint8_t* samples);

}  // namespace vesk
