// A decoded JPEG DCT frame's coefficients to the layout's samples, 16-bit
// little endian, those of a pixel one after the other, as the IJG library
// would give them: the inverse DCT of each component's blocks, the
// components brought up to the frame's resolution, and colour frames coded
// as YCbCr turned into RGB by the library's fixed-point tables.
#pragma once

#include <cstdint>

#include "vesk/image/frame_decoder.h"
#include "vesk/image/jpeg_dct_frame.h"

namespace vesk::jpeg {

// `ycbcr`: a frame of three components is YCbCr; else they are R, G and B.
void WriteDctFrame(const DctFrame& frame, bool ycbcr, const vesk::CFrameLayout& layout, std::uint8_t* samples);

}  // namespace vesk::jpeg
