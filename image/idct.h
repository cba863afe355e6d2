// The inverse DCT of 8 x 8 blocks of JPEG's DCT processes, in single
// precision floating point by the factorisation of Arai, Agui and Nakajima:
// its error is far below the half unit that rounding to integers adds.
#pragma once

#include <cstdint>

namespace vesk {

// The input scale of the transform for a quantisation table in natural
// (row after row) order: a coefficient times its entry of the result is
// what InverseDct takes for it.
void IdctScale(const std::uint16_t* quantisation, float* scale);

// The samples of a block of coefficients scaled by IdctScale, natural order,
// `block` overwritten: rounded, plus `shift`, kept to 0 to `max`. With
// `dc_only` the coefficients past the first are taken for zero.
void InverseDct(float* block, bool dc_only, int shift, int max, std::uint16_t* samples);

}  // namespace vesk
