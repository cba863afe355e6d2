// The IJG library's smoothing of progressive frames whose first AC
// coefficients are not all there (a progression cut short): each block's
// five lowest AC coefficients that are still zero and may not be are
// estimated from the DC coefficients of the block and its eight neighbours,
// as the JPEG standard's annex on progressive decoding suggests, and as the
// library does by default, so that such frames decode to its samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk/image/jpeg_dct_frame.h"

namespace vesk::jpeg {

// Whether the library smooths the frame: a progressive one whose every
// component has had a scan, some of its DC bits, and quantisation steps
// other than zero for the coefficients estimated, where some of those
// coefficients have bits still to come.
bool Smooths(const DctFrame& frame);

// Block (`x`, `y`) of the component into `block` with its estimates.
void SmoothedBlock(const DctComponent& component, std::size_t x, std::size_t y, std::int16_t* block);

}  // namespace vesk::jpeg
