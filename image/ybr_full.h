// YCbCr of full range (photometric YBR_FULL) to RGB, with the formulas of
// the DICOM standard (PS3.3 C.7.6.3.1.2), for codecs that give the samples
// as they were stored.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// Rewrites `pixels` pixels of three 8-bit samples in place.
void YbrFullToRgb(std::uint8_t* samples, std::size_t pixels);

}  // namespace vesk
