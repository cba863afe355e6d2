// The layout steps from stored samples to the samples the display takes:
// 16-bit grey in little endian, 8-bit grey from 1-bit, and colour by pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// 16-bit samples stored big endian, in place.
void SwapWords(std::uint8_t* bytes, std::size_t size);

// `pixels` 1-bit samples from bit `first_bit` of `packed` on (the lowest bit
// of each byte first) as 8-bit samples 0 and 255.
void UnpackBits(const std::uint8_t* packed, std::uint64_t first_bit, std::size_t pixels, std::uint8_t* out);

// Colour by plane to colour by pixel: three planes of `pixels` samples of
// `sample_bytes` bytes each.
void InterleavePlanes(const std::uint8_t* planes, std::size_t pixels, std::size_t sample_bytes, std::uint8_t* out);

// YBR_FULL_422 samples (Y1 Y2 Cb Cr for each pair of pixels) as YBR_FULL
// samples by pixel, the two pixels of a pair sharing Cb and Cr; an odd last
// pixel takes the chroma that follows its Y.
void ExpandYbr422(const std::uint8_t* in, std::size_t pixels, std::uint8_t* out);

// The bytes that `pixels` YBR_FULL_422 pixels of 8 bits take.
inline std::size_t Ybr422Bytes(std::size_t pixels)
{
    return pixels / 2 * 4 + (pixels % 2 ? 3 : 0);
}

}  // namespace vesk
