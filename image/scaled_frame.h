// A frame scaled down for a small picture, read a band of rows at a time,
// so that neither the whole frame nor a full-size bitmap is ever held.
#pragma once

#include <cstdint>

#include "vesk/dicom/result.h"
#include "vesk/image/display_window.h"
#include "vesk/image/pixel_source.h"

namespace vesk {

// Frame `index` of `pixels` (which must read rows) through `window`, then
// scaled to `out_width` x `out_height` with the box filter, as rows of 8-bit
// grey or RGB samples (the display's samples per pixel), top row first:
// exactly the picture that the whole frame's bitmap scaled down would give.
CResult ScaleFrame(const CPixelSource& pixels, int index, const DisplayWindow& window, int out_width, int out_height,
                   std::uint8_t* out);

}  // namespace vesk
