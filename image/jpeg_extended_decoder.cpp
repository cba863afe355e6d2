#include "image/jpeg_extended_decoder.h"

#include <algorithm>
#include <array>

#include "image/idct.h"
#include "image/jpeg_bit_reader.h"
#include "image/jpeg_huffman.h"
#include "image/jpeg_segments.h"

namespace {

using vesk::jpeg::BitReader;
using vesk::jpeg::HuffmanTable;
using vesk::jpeg::kWhole;

// The natural (row after row) place of each coefficient in zigzag order.
constexpr std::array<std::uint8_t, 64> kNatural{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Quantisation tables by slot, in natural order.
struct Quantisation {
    std::array<std::array<std::uint16_t, 64>, 4> tables{};
    std::array<bool, 4> defined{};

    bool Read(const vesk::jpeg::Segment& segment)
    {
        std::size_t at = 0;
        while (at < segment.bytes) {
            const int wide = segment.body[at] >> 4;  // 16-bit entries
            const std::size_t slot = segment.body[at] & 15;
            const std::size_t entry_bytes = wide ? 2 : 1;
            if (wide > 1 || slot > 3 || segment.bytes - at - 1 < 64 * entry_bytes) return false;
            const std::uint8_t* entries = segment.body + at + 1;
            for (std::size_t k = 0; k < 64; ++k)
                tables[slot][kNatural[k]] = static_cast<std::uint16_t>(wide ? vesk::jpeg::ReadU16(entries + 2 * k)
                                                                            : static_cast<unsigned>(entries[k]));
            defined[slot] = true;
            at += 1 + 64 * entry_bytes;
        }
        return true;
    }
};

struct Scan {
    const HuffmanTable* dc = nullptr;
    const HuffmanTable* ac = nullptr;
    std::array<float, 64> scale{};  // IdctScale of the component's table
    int shift = 0;                  // the level shift, half the range
    int max = 0;
};

// The bits of a value of `category` bits, 1 to 16, that follow a code whose
// look-up entry did not hold it.
int ExtraValue(BitReader& bits, int category)
{
    return vesk::jpeg::Extend(static_cast<int>(bits.Take(category)), category);
}

// One block's coefficients, scaled for the IDCT, into `block` (zero on
// entry); `dc_only` when it has no AC coefficient. `predictor` is the DC
// coefficient before, kept to 16 bits as the coefficients are.
[[gnu::always_inline]] inline bool DecodeBlock(BitReader& bits, const Scan& scan, int& predictor, float* block,
                                               bool& dc_only)
{
    // A code and its extra bits take at most 32 bits.
    if (bits.Bits() < 32) bits.Refill();
    std::uint32_t entry = scan.dc->Lookup(bits.Peek16());
    const int category = static_cast<int>(entry >> 8 & 0xFF);
    if (entry == 0 || category > 15) return false;
    bits.Skip(static_cast<int>(entry & 0x1F));
    const int difference = entry & kWhole ? static_cast<std::int16_t>(entry >> 16)
                           : category > 0 ? ExtraValue(bits, category)
                                          : 0;
    predictor = static_cast<std::int16_t>(predictor + difference);
    block[0] = static_cast<float>(predictor) * scan.scale[0];
    int last = 0;
    for (int k = 1; k < 64;) {
        if (bits.Bits() < 32) bits.Refill();
        entry = scan.ac->Lookup(bits.Peek16());
        if (entry == 0) return false;
        bits.Skip(static_cast<int>(entry & 0x1F));
        const int symbol = static_cast<int>(entry >> 8 & 0xFF);
        const int size = symbol & 15;
        if (size == 0) {
            if (symbol != 0xF0) break;  // the end of the block; else sixteen zeros
            k += 16;
            continue;
        }
        k += symbol >> 4;
        if (k > 63) return false;
        const int value = entry & kWhole ? static_cast<std::int16_t>(entry >> 16) : ExtraValue(bits, size);
        const std::size_t at = kNatural[static_cast<std::size_t>(k)];
        block[at] = static_cast<float>(value) * scan.scale[at];
        last = k++;
    }
    dc_only = last == 0;
    return true;
}

// A block's samples to their place in the frame, as far as the frame reaches.
void StoreBlock(const std::uint16_t* block, std::size_t block_x, std::size_t block_y, const vesk::CFrameLayout& layout,
                std::uint8_t* samples)
{
    const auto columns = static_cast<std::size_t>(layout.columns);
    const auto rows = static_cast<std::size_t>(layout.rows);
    const std::size_t x0 = block_x * 8, y0 = block_y * 8;
    const std::size_t width = std::min<std::size_t>(8, columns - x0), height = std::min<std::size_t>(8, rows - y0);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* out = samples + ((y0 + y) * columns + x0) * 2;
        for (std::size_t x = 0; x < width; ++x) {
            out[2 * x] = static_cast<std::uint8_t>(block[y * 8 + x]);
            out[2 * x + 1] = static_cast<std::uint8_t>(block[y * 8 + x] >> 8);
        }
    }
}

// The entropy-coded data of the frame's one component from `pos`, a row of
// blocks at a time.
bool DecodeScan(const std::uint8_t* data, std::size_t size, std::size_t pos, const Scan& scan,
                std::size_t restart_interval, const vesk::CFrameLayout& layout, std::uint8_t* samples)
{
    const std::size_t blocks_x = (static_cast<std::size_t>(layout.columns) + 7) / 8;
    const std::size_t blocks_y = (static_cast<std::size_t>(layout.rows) + 7) / 8;
    BitReader reader(data, size, pos);
    int predictor = 0;
    std::size_t until_restart = restart_interval;
    std::array<float, 64> block;
    std::array<std::uint16_t, 64> pixels;
    for (std::size_t by = 0; by < blocks_y; ++by) {
        BitReader bits = reader;
        for (std::size_t bx = 0; bx < blocks_x; ++bx) {
            if (restart_interval > 0) {
                if (until_restart == 0) {
                    if (!bits.Restart()) return false;
                    predictor = 0;
                    until_restart = restart_interval;
                }
                --until_restart;
            }
            block.fill(0.0f);
            bool dc_only = false;
            if (!DecodeBlock(bits, scan, predictor, block.data(), dc_only)) return false;
            vesk::InverseDct(block.data(), dc_only, scan.shift, scan.max, pixels.data());
            StoreBlock(pixels.data(), bx, by, layout, samples);
        }
        if (bits.Overran()) return false;
        reader = bits;
    }
    return true;
}

// A frame header the decoder takes: 8 or 12 bits, one component.
bool ReadFrame(const vesk::jpeg::Segment& segment, const vesk::CFrameLayout& layout, vesk::jpeg::FrameHeader& frame)
{
    return vesk::jpeg::ReadFrameHeader(segment, layout, frame) && (frame.precision == 8 || frame.precision == 12) &&
           frame.components[0].quantisation <= 3;
}

// A scan header, with the tables it names at hand. Spectral selection and
// successive approximation have no part in sequential scans and are not
// looked at: some files leave them at zero.
bool ReadScan(const vesk::jpeg::Segment& segment, const vesk::jpeg::FrameHeader& frame,
              const vesk::jpeg::CodingTables& tables, const Quantisation& quantisation, Scan& scan)
{
    vesk::jpeg::ScanHeader header;
    if (!vesk::jpeg::ReadScanHeader(segment, frame, header)) return false;
    const std::size_t dc = header.dc_table[0], ac = header.ac_table[0];
    const std::size_t slot = frame.components[0].quantisation;
    if (dc > 3 || ac > 3 || !tables.dc[dc].defined || !tables.ac[ac].defined || !quantisation.defined[slot])
        return false;
    scan.dc = &tables.dc[dc];
    scan.ac = &tables.ac[ac];
    vesk::IdctScale(quantisation.tables[slot].data(), scan.scale.data());
    scan.shift = 1 << (frame.precision - 1);
    scan.max = (1 << frame.precision) - 1;
    return true;
}

}  // namespace

CResult vesk::CJpegExtendedDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                           std::uint8_t* samples) const
{
    using namespace vesk::jpeg;
    if (layout.bits_allocated != 16 || layout.samples_per_pixel != 1 || layout.columns < 1 || layout.rows < 1 ||
        !StartsImage(data, size))
        return vesk::UndecodableFrame();
    FrameHeader frame;
    CodingTables tables;
    Quantisation quantisation;
    std::size_t pos = 2;
    // Segment after segment up to the scan: what follows it does not matter.
    for (;;) {
        Segment segment;
        if (!NextSegment(data, size, pos, segment)) return vesk::UndecodableFrame();
        if (segment.marker == kSof0 || segment.marker == kSof1) {
            if (frame.count > 0 || !ReadFrame(segment, layout, frame)) return vesk::UndecodableFrame();
        } else if (segment.marker == kDqt) {
            if (!quantisation.Read(segment)) return vesk::UndecodableFrame();
        } else if (CodingTables::Reads(segment.marker)) {
            if (!tables.Read(segment)) return vesk::UndecodableFrame();
        } else if (segment.marker == kSos) {
            Scan scan;
            if (!ReadScan(segment, frame, tables, quantisation, scan) ||
                !DecodeScan(data, size, pos, scan, tables.restart_interval, layout, samples))
                return vesk::UndecodableFrame();
            return CResult();
        } else if (!IsPassedOver(segment.marker)) {
            // Other frame kinds, markers out of place, and the end of the
            // image before the scan.
            return vesk::UndecodableFrame();
        }
    }
}
