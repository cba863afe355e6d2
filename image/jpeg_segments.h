// The marker segments of a JPEG frame, as the decoders of its lossless and
// DCT processes share them: the walk from segment to segment, and the frame
// header, Huffman tables, restart interval and scan headers they hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vesk/image/frame_decoder.h"
#include "vesk/image/jpeg_huffman.h"
#include "vesk/image/jpeg_markers.h"

namespace vesk::jpeg {

inline unsigned ReadU16(const std::uint8_t* p)
{
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

// Segments that carry nothing for decoding: application data, comments.
inline bool IsPassedOver(std::uint8_t marker)
{
    return IsApplication(marker) || marker == kCom;
}

// Where the next marker's 0xFF is, from `pos` on (past stuffed and fill
// bytes), or `size` when there is none.
std::size_t FindMarker(const std::uint8_t* data, std::size_t size, std::size_t pos);

struct Segment {
    std::uint8_t marker = 0;
    const std::uint8_t* body = nullptr;  // past the length
    std::size_t bytes = 0;
};

// Whether the data begins with the start-of-image marker.
bool StartsImage(const std::uint8_t* data, std::size_t size);

// The segment at `pos`, after its fill bytes, and `pos` past it; false when
// there is no whole segment there.
bool NextSegment(const std::uint8_t* data, std::size_t size, std::size_t& pos, Segment& segment);

struct FrameComponent {
    int id = 0;
    int horizontal = 1;  // sampling factors
    int vertical = 1;
    std::size_t quantisation = 0;  // table slot
};

struct FrameHeader {
    int precision = 0;
    std::size_t count = 0;  // components, 0 until the frame header
    std::array<FrameComponent, 3> components{};
};

// A frame header of the layout's size and samples a pixel, its components
// distinct; false for any other.
bool ReadFrameHeader(const Segment& segment, const vesk::CFrameLayout& layout, FrameHeader& frame);

// What the table segments before a scan set for it: Huffman tables of both
// classes (DC and lossless differences, AC run lengths) and the restart
// interval.
struct CodingTables {
    std::array<HuffmanTable, 4> dc;
    std::array<HuffmanTable, 4> ac;
    std::size_t restart_interval = 0;

    static bool Reads(std::uint8_t marker) { return marker == kDht || marker == kDri; }
    // A segment of a marker it reads; false when it is malformed.
    bool Read(const Segment& segment);
};

struct ScanHeader {
    std::size_t count = 0;                   // components in the scan
    std::array<std::size_t, 3> component{};  // each one's index in the frame
    std::array<std::size_t, 3> dc_table{};   // Huffman table slots, as given
    std::array<std::size_t, 3> ac_table{};
    int start = 0;  // spectral selection (lossless: the predictor)
    int end = 0;
    int high = 0;  // successive approximation (lossless: the point transform in `low`)
    int low = 0;
};

// A scan header of components of the frame, each once; false for any other.
bool ReadScanHeader(const Segment& segment, const FrameHeader& frame, ScanHeader& scan);

}  // namespace vesk::jpeg
