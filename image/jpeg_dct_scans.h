// The entropy-coded data of the Huffman-coded scans of JPEG DCT frames into
// the frame's coefficients: sequential scans, and the four kinds of
// progressive scans (the DC coefficients first and refined, a band of AC
// coefficients first and refined, with runs of blocks at their end of
// band), interleaved or not, with restart intervals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vesk/image/jpeg_dct_frame.h"
#include "vesk/image/jpeg_huffman.h"
#include "vesk/image/jpeg_segments.h"

namespace vesk::jpeg {

// A scan header that its frame takes, and the Huffman tables it codes with
// (those that its kind of scan does not use are none).
struct DctScan {
    ScanHeader header;
    std::array<const HuffmanTable*, 3> dc{};
    std::array<const HuffmanTable*, 3> ac{};
};

// The scan whose data starts at `pos` into `frame`, and `pos` at the
// marker after it; false for data that does not code the scan's blocks.
bool DecodeDctScan(const std::uint8_t* data, std::size_t size, std::size_t& pos, const DctScan& scan,
                   std::size_t restart_interval, DctFrame& frame);

}  // namespace vesk::jpeg
