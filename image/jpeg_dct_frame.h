// A JPEG DCT frame as its scans fill it: each component's grid of blocks
// and their coefficients, held whole, so that sequential frames of one scan
// or several and progressive ones decode alike. Its size is the layout's:
// whatever a stream says past the frame header cannot make it larger.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk/image/frame_decoder.h"
#include "vesk/image/jpeg_segments.h"

namespace vesk::jpeg {

// The natural (row after row) place of each coefficient in zigzag order.
inline constexpr std::array<std::uint8_t, 64> kNatural{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct DctComponent {
    int horizontal = 1;  // sampling factors
    int vertical = 1;
    std::size_t quantisation_slot = 0;
    std::size_t width = 0;  // its samples: the frame's, scaled by the factors
    std::size_t height = 0;
    std::size_t blocks_x = 0;  // the blocks that hold them
    std::size_t blocks_y = 0;
    // Blocks a row of `coefficients`: to the end of the last MCU, whose
    // blocks past the samples interleaved scans code too.
    std::size_t stride = 0;
    std::vector<std::int16_t> coefficients;  // 64 a block, natural order
    // The component's table as its first scan found it, which later tables
    // in the same slot do not change.
    std::array<std::uint16_t, 64> quantisation{};
    bool scanned = false;
    // Of progressive frames: the point transform each coefficient has been
    // brought to, -1 before its first scan.
    std::array<int, 64> approximation{};

    std::int16_t* Block(std::size_t x, std::size_t y) { return coefficients.data() + (y * stride + x) * 64; }
    const std::int16_t* Block(std::size_t x, std::size_t y) const
    {
        return coefficients.data() + (y * stride + x) * 64;
    }
};

struct DctFrame {
    int precision = 0;
    bool progressive = false;
    std::size_t count = 0;  // components
    std::array<DctComponent, 3> components;
    int max_horizontal = 1;
    int max_vertical = 1;
    std::size_t mcus_x = 0;  // the MCUs of interleaved scans
    std::size_t mcus_y = 0;

    // The frame of a header of the layout (ReadFrameHeader's), its
    // coefficients zero; false for sampling factors past 1 to 4 and for a
    // chroma resolution the output cannot upsample (not a whole fraction of
    // the largest).
    bool Lay(const FrameHeader& header, const vesk::CFrameLayout& layout);

    // The blocks of every component, a pass of a scan over all of them.
    std::size_t Blocks() const;
};

}  // namespace vesk::jpeg
