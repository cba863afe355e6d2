#include "vesk/image/display_samples.h"

#include <utility>

namespace vesk {

void SwapWords(std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i + 1 < size; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

void UnpackBits(const std::uint8_t* packed, std::uint64_t first_bit, std::size_t pixels, std::uint8_t* out)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint64_t bit = first_bit + i;
        out[i] = (packed[bit / 8] >> (bit % 8)) & 1 ? 255 : 0;
    }
}

void InterleavePlanes(const std::uint8_t* planes, std::size_t pixels, std::size_t sample_bytes, std::uint8_t* out)
{
    const std::size_t plane = pixels * sample_bytes;
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::size_t s = 0; s < 3; ++s) {
            for (std::size_t b = 0; b < sample_bytes; ++b) *out++ = planes[s * plane + i * sample_bytes + b];
        }
    }
}

void ExpandYbr422(const std::uint8_t* in, std::size_t pixels, std::uint8_t* out)
{
    std::size_t i = 0;
    for (; i + 1 < pixels; i += 2, in += 4) {
        const std::uint8_t cb = in[2], cr = in[3];
        *out++ = in[0];
        *out++ = cb;
        *out++ = cr;
        *out++ = in[1];
        *out++ = cb;
        *out++ = cr;
    }
    if (i < pixels) {
        *out++ = in[0];
        *out++ = in[1];
        *out++ = in[2];
    }
}

}  // namespace vesk
