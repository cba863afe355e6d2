#include "vesk/image/jpeg_lossless_decoder.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "vesk/image/jpeg_bit_reader.h"
#include "vesk/image/jpeg_difference_table.h"
#include "vesk/image/jpeg_huffman.h"
#include "vesk/image/jpeg_segments.h"

namespace {

using vesk::jpeg::BitReader;
using vesk::jpeg::DifferenceTable;
using vesk::jpeg::HuffmanTable;
using vesk::jpeg::kWhole;

struct Scan {
    std::size_t count = 0;               // components in the scan
    std::array<std::size_t, 3> place{};  // each one's sample in a pixel
    std::array<const HuffmanTable*, 3> table{};
    int predictor = 0;
    int point_transform = 0;
};

struct RareDifference {
    int bits = 0;  // the code's and extra bits' count
    std::uint32_t difference = 0;
    bool valid = false;  // false when the bits begin no difference
};

// A difference the look-up leaves to the Huffman table, from the next 64
// bits, of which at least 32 are at hand: a longer code, category 16 (32768
// alone, no extra bits), or none. Out of the line loops, and given bits
// rather than the reader, so that the loops keep the reader in registers.
[[gnu::noinline]] RareDifference DecodeRareDifference(std::uint64_t next, const HuffmanTable& table)
{
    const std::uint32_t entry = table.Lookup(static_cast<std::uint32_t>(next >> 48));
    const int length = static_cast<int>(entry & 0x1F);
    const int category = static_cast<int>(entry >> 8 & 0xFF);
    RareDifference rare{length, 0, entry != 0 && category <= 16};
    if (entry & kWhole) {
        rare.difference = entry >> 16;
    } else if (category == 16) {
        rare.difference = 32768;
    } else if (rare.valid && category > 0) {
        const auto extra = static_cast<int>(next << length >> (64 - category));
        rare.difference = static_cast<std::uint32_t>(vesk::jpeg::Extend(extra, category));
        rare.bits += category;
    }
    return rare;
}

// A sample's difference from its prediction, modulo 2^16, with at least
// DifferenceTable::kMostBits bits at hand, and as many after it.
[[gnu::always_inline]] inline bool DecodeDifference(BitReader& bits, const DifferenceTable& table,
                                                    std::uint32_t& difference)
{
    const std::size_t index = DifferenceTable::Index(bits.Peek64());
    const int count = table.Bits(index);
    if (__builtin_expect(count == 0, 0)) {
        bits.Refill();
        const RareDifference rare = DecodeRareDifference(bits.Peek64(), table.codes());
        bits.Skip(rare.bits);
        bits.Refill();
        difference = rare.difference;
        return rare.valid;
    }
    // The code and its extra bits, these the low ones; the lower half of
    // their values stands for negative differences.
    const std::uint32_t mask = table.ExtraMask(index);
    const auto extra = static_cast<std::uint32_t>(bits.Peek64() >> (64 - count)) & mask;
    difference = extra <= mask >> 1 ? extra - mask : extra;
    bits.Skip(count);
    return true;
}

// The prediction of sample `at` of a line, `n` samples a pixel, from the
// sample left of it (a), above it (b) and above left (c).
template <int kPredictor>
int Predict(int a, const std::uint16_t* above, std::size_t at, std::size_t n)
{
    if constexpr (kPredictor == 1) {
        return a;
    } else if constexpr (kPredictor == 2) {
        return above[at];
    } else if constexpr (kPredictor == 3) {
        return above[at - n];
    } else {
        const int b = above[at], c = above[at - n];
        if constexpr (kPredictor == 4) {
            return a + b - c;
        } else if constexpr (kPredictor == 5) {
            return a + ((b - c) >> 1);
        } else if constexpr (kPredictor == 6) {
            return b + ((a - c) >> 1);
        } else {
            return (a + b) >> 1;
        }
    }
}

// A line to decode: its components' tables, the predictions of its first
// pixel, the line above (none for the first of an interval) and where its
// samples go.
struct Line {
    const DifferenceTable* tables;
    const std::uint16_t* first;
    const std::uint16_t* above;
    std::uint16_t* samples;
};

// Sample `at + kJ` of a line; the reader refilled before every even `kJ`,
// which the largest differences of the look-up allow; `left` the samples
// to the left, kept at hand. Steps of functions rather than of lambdas,
// whose captures would keep the reader in memory.
template <int kPredictor, std::size_t kCount, bool kFirstPixel, std::size_t kJ>
[[gnu::always_inline]] inline bool DecodeSample(BitReader& bits, const Line& line, std::array<int, kCount>& left,
                                                std::size_t at)
{
    static_assert(2 * DifferenceTable::kMostBits <= 56, "two differences a refill");
    constexpr std::size_t k = kJ % kCount;
    if constexpr (kJ % 2 == 0) bits.Refill();
    std::uint32_t difference = 0;
    if (!DecodeDifference(bits, line.tables[k], difference)) return false;
    const int predicted = kFirstPixel ? line.first[k] : Predict<kPredictor>(left[k], line.above, at + kJ, kCount);
    left[k] = line.samples[at + kJ] = static_cast<std::uint16_t>(predicted + difference);
    return true;
}

// The samples of pixels from `x` on, one of each index.
template <int kPredictor, std::size_t kCount, bool kFirstPixel, std::size_t... kJ>
[[gnu::always_inline]] inline bool DecodePixels(BitReader& bits, const Line& line, std::array<int, kCount>& left,
                                                std::size_t x, std::index_sequence<kJ...>)
{
    return (DecodeSample<kPredictor, kCount, kFirstPixel, kJ>(bits, line, left, x * kCount) && ...);
}

// A line of `kCount` samples a pixel: the first pixel predicted from
// `first`, the rest by the predictor; grey pixels two a step, so that the
// line has no branch on the bits at hand.
template <int kPredictor, std::size_t kCount>
bool DecodeLine(BitReader& reader, const Line& line, std::size_t width)
{
    constexpr std::size_t kStep = kCount == 1 ? 2 : 1;
    BitReader bits = reader;
    std::array<int, kCount> left{};
    if (!DecodePixels<kPredictor, kCount, true>(bits, line, left, 0, std::make_index_sequence<kCount>())) return false;
    std::size_t x = 1;
    for (; x + kStep <= width; x += kStep)
        if (!DecodePixels<kPredictor, kCount, false>(bits, line, left, x, std::make_index_sequence<kStep * kCount>()))
            return false;
    if (x < width && !DecodePixels<kPredictor, kCount, false>(bits, line, left, x, std::make_index_sequence<kCount>()))
        return false;
    reader = bits;
    return true;
}

using LineDecoder = bool (*)(BitReader&, const Line&, std::size_t);

template <std::size_t kCount>
constexpr std::array<LineDecoder, 7> kLineDecoders{DecodeLine<1, kCount>, DecodeLine<2, kCount>, DecodeLine<3, kCount>,
                                                   DecodeLine<4, kCount>, DecodeLine<5, kCount>, DecodeLine<6, kCount>,
                                                   DecodeLine<7, kCount>};

// By the components in the scan, then the predictor.
constexpr std::array<const std::array<LineDecoder, 7>*, 3> kLineDecodersByCount{&kLineDecoders<1>, &kLineDecoders<2>,
                                                                                &kLineDecoders<3>};

// Samples of a decoded line to the frame, `count` of them `from_step` apart
// to `to_step` samples apart: shifted back by the point transform, kept to
// the precision's `mask`.
template <std::size_t kBytes>
[[gnu::always_inline]] inline void StoreSamples(const std::uint16_t* from, std::size_t from_step, std::uint8_t* to,
                                                std::size_t to_step, std::size_t count, int point_transform,
                                                unsigned mask)
{
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned value = (static_cast<unsigned>(from[i * from_step]) << point_transform) & mask;
        std::uint8_t* out = to + i * to_step * kBytes;
        out[0] = static_cast<std::uint8_t>(value);
        if constexpr (kBytes == 2) out[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

// A decoded line's samples, each component's, to their places in the frame;
// in one run, which the compiler makes vector code of, when the scan has all
// components in their order.
template <std::size_t kBytes>
void StoreLine(const std::uint16_t* line, const Scan& scan, int precision, std::size_t width, std::size_t per_pixel,
               std::uint8_t* row)
{
    const unsigned mask = (1u << precision) - 1;
    bool in_order = scan.count == per_pixel;
    for (std::size_t k = 0; k < scan.count; ++k) in_order = in_order && scan.place[k] == k;
    if (in_order) {
        StoreSamples<kBytes>(line, 1, row, 1, width * per_pixel, scan.point_transform, mask);
        return;
    }
    for (std::size_t k = 0; k < scan.count; ++k)
        StoreSamples<kBytes>(line + k, scan.count, row + scan.place[k] * kBytes, per_pixel, width, scan.point_transform,
                             mask);
}

// The entropy-coded data of a scan from `pos`, left at the marker after it.
bool DecodeScan(const std::uint8_t* data, std::size_t size, std::size_t& pos, const Scan& scan, int precision,
                std::size_t restart_interval, const vesk::CFrameLayout& layout, std::uint8_t* samples)
{
    const std::size_t width = static_cast<std::size_t>(layout.columns);
    const std::size_t rows = static_cast<std::size_t>(layout.rows);
    const std::size_t per_pixel = static_cast<std::size_t>(layout.samples_per_pixel);
    // Restart intervals are whole lines: each begins as the scan does.
    if (restart_interval % width != 0) return false;
    std::vector<std::uint16_t> lines(2 * width * scan.count);
    std::uint16_t* above = lines.data();
    std::uint16_t* line = above + width * scan.count;
    std::vector<DifferenceTable> tables;
    tables.reserve(scan.count);
    for (std::size_t k = 0; k < scan.count; ++k) tables.emplace_back(*scan.table[k]);
    BitReader reader(data, size, pos);
    const std::array<LineDecoder, 7>& decoders = *kLineDecodersByCount[scan.count - 1];
    // A line that begins an interval is predicted from the left alone, its
    // first pixel from half the range.
    std::array<std::uint16_t, 3> initial{};
    initial.fill(static_cast<std::uint16_t>(1 << (precision - scan.point_transform - 1)));
    const std::size_t interval_lines = restart_interval > 0 ? restart_interval / width : rows;
    for (std::size_t y = 0; y < rows; ++y) {
        const bool first = y % interval_lines == 0;
        if (first && y > 0 && !reader.Restart()) return false;
        const bool decoded = first ? decoders[0](reader, {tables.data(), initial.data(), nullptr, line}, width)
                                   : decoders[static_cast<std::size_t>(scan.predictor - 1)](
                                         reader, {tables.data(), above, above, line}, width);
        if (!decoded || reader.Overran()) return false;
        const std::size_t row = y * width * per_pixel;
        if (layout.bits_allocated == 16) {
            StoreLine<2>(line, scan, precision, width, per_pixel, samples + 2 * row);
        } else {
            StoreLine<1>(line, scan, precision, width, per_pixel, samples + row);
        }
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
