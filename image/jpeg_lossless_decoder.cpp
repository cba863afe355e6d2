#include "image/jpeg_lossless_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "image/jpeg_bit_reader.h"
#include "image/jpeg_huffman.h"
#include "image/jpeg_segments.h"

namespace {

using vesk::jpeg::BitReader;
using vesk::jpeg::HuffmanTable;
using vesk::jpeg::kWhole;

struct Scan {
    std::size_t count = 0;               // components in the scan
    std::array<std::size_t, 3> place{};  // each one's sample in a pixel
    std::array<const HuffmanTable*, 3> table{};
    int predictor = 0;
    int point_transform = 0;
};

// One sample: the difference its code and extra bits give, added to the
// prediction modulo 2^16. Inlined into the line loops, which keep the bit
// reader's state in registers then.
[[gnu::always_inline]] inline bool DecodeSample(BitReader& bits, const HuffmanTable& table, int predicted,
                                                std::uint16_t* out)
{
    // A code and its extra bits take at most 32 bits.
    if (bits.Bits() < 32) bits.Refill();
    const std::uint32_t entry = table.Lookup(bits.Peek16());
    bits.Skip(static_cast<int>(entry & 0x1F));
    if (entry & kWhole) {
        *out = static_cast<std::uint16_t>(predicted + static_cast<int>(entry >> 16));
        return true;
    }
    const int category = static_cast<int>(entry >> 8);
    if (entry == 0 || category > 16) return false;
    int difference = 0;
    if (category == 16) {
        difference = 32768;  // the one difference of its category: no extra bits
    } else if (category > 0) {
        difference = vesk::jpeg::Extend(static_cast<int>(bits.Take(category)), category);
    }
    *out = static_cast<std::uint16_t>(predicted + difference);
    return true;
}

template <int kPredictor>
int Predict(int a, int b, int c)
{
    if constexpr (kPredictor == 1) {
        return a;
    } else if constexpr (kPredictor == 2) {
        return b;
    } else if constexpr (kPredictor == 3) {
        return c;
    } else if constexpr (kPredictor == 4) {
        return a + b - c;
    } else if constexpr (kPredictor == 5) {
        return a + ((b - c) >> 1);
    } else if constexpr (kPredictor == 6) {
        return b + ((a - c) >> 1);
    } else {
        return (a + b) >> 1;
    }
}

// A line below another: the first pixel predicted from above, the rest by
// the scan's predictor from left (a), above (b) and above left (c).
template <int kPredictor>
bool DecodeLine(BitReader& reader, const Scan& scan, const std::uint16_t* above, std::uint16_t* line, std::size_t width)
{
    BitReader bits = reader;
    const std::size_t n = scan.count;
    for (std::size_t k = 0; k < n; ++k)
        if (!DecodeSample(bits, *scan.table[k], above[k], line + k)) return false;
    for (std::size_t i = n; i < width * n; i += n) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = i + k;
            if (!DecodeSample(bits, *scan.table[k], Predict<kPredictor>(line[at - n], above[at], above[at - n]),
                              line + at))
                return false;
        }
    }
    reader = bits;
    return true;
}

using LineDecoder = bool (*)(BitReader&, const Scan&, const std::uint16_t*, std::uint16_t*, std::size_t);
constexpr LineDecoder kLineDecoders[] = {DecodeLine<1>, DecodeLine<2>, DecodeLine<3>, DecodeLine<4>,
                                         DecodeLine<5>, DecodeLine<6>, DecodeLine<7>};

// The first line of a scan or of a restart interval: nothing above counts,
// the first pixel is predicted from `initial`, the rest from the left.
bool DecodeFirstLine(BitReader& reader, const Scan& scan, std::uint16_t* line, std::size_t width, int initial)
{
    BitReader bits = reader;
    const std::size_t n = scan.count;
    for (std::size_t k = 0; k < n; ++k)
        if (!DecodeSample(bits, *scan.table[k], initial, line + k)) return false;
    for (std::size_t i = n; i < width * n; i += n)
        for (std::size_t k = 0; k < n; ++k)
            if (!DecodeSample(bits, *scan.table[k], line[i + k - n], line + i + k)) return false;
    reader = bits;
    return true;
}

// A decoded line's samples to their places in the frame: shifted back by the
// point transform, kept to the precision.
void StoreLine(const std::uint16_t* line, const Scan& scan, int precision, const vesk::CFrameLayout& layout,
               std::size_t y, std::uint8_t* samples)
{
    const unsigned mask = (1u << precision) - 1;
    const std::size_t width = static_cast<std::size_t>(layout.columns);
    const std::size_t per_pixel = static_cast<std::size_t>(layout.samples_per_pixel);
    const std::size_t bytes = static_cast<std::size_t>(layout.bits_allocated / 8);
    std::uint8_t* row = samples + y * width * per_pixel * bytes;
    for (std::size_t x = 0; x < width; ++x) {
        for (std::size_t k = 0; k < scan.count; ++k) {
            const unsigned value = (static_cast<unsigned>(line[x * scan.count + k]) << scan.point_transform) & mask;
            std::uint8_t* out = row + (x * per_pixel + scan.place[k]) * bytes;
            out[0] = static_cast<std::uint8_t>(value);
            if (bytes == 2) out[1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
}

// The entropy-coded data of a scan from `pos`, left at the marker after it.
bool DecodeScan(const std::uint8_t* data, std::size_t size, std::size_t& pos, const Scan& scan, int precision,
                std::size_t restart_interval, const vesk::CFrameLayout& layout, std::uint8_t* samples)
{
    const std::size_t width = static_cast<std::size_t>(layout.columns);
    const std::size_t rows = static_cast<std::size_t>(layout.rows);
    // Restart intervals are whole lines: each begins as the scan does.
    if (restart_interval % width != 0) return false;
    std::vector<std::uint16_t> lines(2 * width * scan.count);
    std::uint16_t* above = lines.data();
    std::uint16_t* line = above + width * scan.count;
    BitReader reader(data, size, pos);
    const LineDecoder decode_line = kLineDecoders[scan.predictor - 1];
    const int initial = 1 << (precision - scan.point_transform - 1);
    const std::size_t interval_lines = restart_interval > 0 ? restart_interval / width : rows;
    for (std::size_t y = 0; y < rows; ++y) {
        const bool first = y % interval_lines == 0;
        if (first && y > 0 && !reader.Restart()) return false;
        if (!(first ? DecodeFirstLine(reader, scan, line, width, initial)
                    : decode_line(reader, scan, above, line, width)) ||
            reader.Overran())
            return false;
        StoreLine(line, scan, precision, layout, y, samples);
        std::swap(above, line);
    }
    pos = reader.Position();
    return true;
}

// A frame header the decoder takes: precision 2 to the bits allocated,
// colour components all at full size (the frame has one size, and an
// interleaved scan then has one sample of each per pixel).
bool ReadFrame(const vesk::jpeg::Segment& segment, const vesk::CFrameLayout& layout, vesk::jpeg::FrameHeader& frame)
{
    if (!vesk::jpeg::ReadFrameHeader(segment, layout, frame) || frame.precision < 2 ||
        frame.precision > layout.bits_allocated)
        return false;
    for (std::size_t c = 0; c < frame.count; ++c) {
        const vesk::jpeg::FrameComponent& component = frame.components[c];
        if (frame.count > 1 && (component.horizontal != 1 || component.vertical != 1)) return false;
    }
    return true;
}

// A scan header; marks the scan's components decoded.
bool ReadScan(const vesk::jpeg::Segment& segment, const vesk::jpeg::FrameHeader& frame,
              const vesk::jpeg::CodingTables& tables, std::array<bool, 3>& decoded, Scan& scan)
{
    vesk::jpeg::ScanHeader header;
    if (!vesk::jpeg::ReadScanHeader(segment, frame, header)) return false;
    scan.count = header.count;
    for (std::size_t i = 0; i < scan.count; ++i) {
        const std::size_t k = header.component[i];
        const std::size_t slot = header.dc_table[i];
        // Lossless scans use the tables of the first class only.
        if (decoded[k] || slot > 3 || !tables.dc[slot].defined) return false;
        decoded[k] = true;
        scan.place[i] = k;
        scan.table[i] = &tables.dc[slot];
    }
    scan.predictor = header.start;
    scan.point_transform = header.low;
    return scan.predictor >= 1 && scan.predictor <= 7 && scan.point_transform < frame.precision;
}

}  // namespace

CResult vesk::CJpegLosslessDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                           std::uint8_t* samples) const
{
    using namespace vesk::jpeg;
    if ((layout.bits_allocated != 8 && layout.bits_allocated != 16) ||
        (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3) || layout.columns < 1 || layout.rows < 1 ||
        !StartsImage(data, size))
        return vesk::UndecodableFrame();
    FrameHeader frame;
    std::array<bool, 3> decoded{};
    CodingTables tables;
    std::size_t pos = 2;
    // Segment after segment, until the last component is decoded: what
    // follows then, the end-of-image marker or not, does not matter.
    for (;;) {
        Segment segment;
        if (!NextSegment(data, size, pos, segment)) return vesk::UndecodableFrame();
        if (segment.marker == kSof3) {
            if (frame.count > 0 || !ReadFrame(segment, layout, frame)) return vesk::UndecodableFrame();
        } else if (CodingTables::Reads(segment.marker)) {
            if (!tables.Read(segment)) return vesk::UndecodableFrame();
        } else if (segment.marker == kSos) {
            Scan scan;
            if (!ReadScan(segment, frame, tables, decoded, scan) ||
                !DecodeScan(data, size, pos, scan, frame.precision, tables.restart_interval, layout, samples))
                return vesk::UndecodableFrame();
            if (std::all_of(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(frame.count),
                            [](bool d) { return d; }))
                return CResult();
            pos = FindMarker(data, size, pos);
        } else if (!IsPassedOver(segment.marker) && segment.marker != kDqt) {
            // Other frame kinds, markers out of place, and the end of the
            // image before all components.
            return vesk::UndecodableFrame();
        }
    }
}
