// A fuzz input as one frame for a decoder, behind three bytes that choose
// its layout: at most 64 x 64 pixels (columns and rows less one, modulo 64)
// of 1 or 3 samples (bit 0 of the third byte) of 8 or 16 bits (bit 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk/image/frame_decoder.h"

inline int DecodeFuzzedFrame(const vesk::CFrameDecoder& decoder, const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const vesk::CFrameLayout layout{1 + data[0] % 64, 1 + data[1] % 64, data[2] & 1 ? 3 : 1, data[2] & 2 ? 16 : 8};
    std::vector<std::uint8_t> samples(layout.SampleBytes());
    decoder.Decode(data + 3, size - 3, layout, samples.data());
    return 0;
}
