#include "vesk/image/jpeg_extended_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "vesk/image/jpeg_dct_frame.h"
#include "vesk/image/jpeg_dct_output.h"
#include "vesk/image/jpeg_dct_scans.h"
#include "vesk/image/jpeg_segments.h"

namespace {

using vesk::jpeg::DctFrame;
using vesk::jpeg::DctScan;
using vesk::jpeg::kApp0;
using vesk::jpeg::kApp14;
using vesk::jpeg::kSof2;
using vesk::jpeg::Segment;

// A frame whose scans go over its blocks more than this many times in all
// is taken for hostile, as the 8-bit decoder takes it: encoders send each
// component in a dozen scans at most, and each scan costs a pass over its
// blocks however few bytes it holds.
constexpr std::size_t kPassesOverTheBlocks = 32;

// The most blocks an MCU of an interleaved scan may have, as in the library.
constexpr int kBlocksInMcu = 10;

// Quantisation tables by slot, in natural order.
struct Quantisation {
    std::array<std::array<std::uint16_t, 64>, 4> tables{};
    std::array<bool, 4> defined{};

    bool Read(const Segment& segment)
    {
        std::size_t at = 0;
        while (at < segment.bytes) {
            const int wide = segment.body[at] >> 4;  // 16-bit entries
            const std::size_t slot = segment.body[at] & 15;
            const std::size_t entry_bytes = wide ? 2 : 1;
            if (wide > 1 || slot > 3 || segment.bytes - at - 1 < 64 * entry_bytes) return false;
            const std::uint8_t* entries = segment.body + at + 1;
            for (std::size_t k = 0; k < 64; ++k)
                tables[slot][vesk::jpeg::kNatural[k]] = static_cast<std::uint16_t>(
                    wide ? vesk::jpeg::ReadU16(entries + 2 * k) : static_cast<unsigned>(entries[k]));
            defined[slot] = true;
            at += 1 + 64 * entry_bytes;
        }
        return true;
    }
};

// What the frame's application segments say of its colour, as the library
// reads them: a JFIF marker, and the transform of an Adobe marker.
struct ColourMarkers {
    bool jfif = false;
    bool adobe = false;
    int transform = 0;

    void Read(const Segment& segment)
    {
        const std::uint8_t* p = segment.body;
        if (segment.marker == kApp0 && segment.bytes >= 14 && std::memcmp(p, "JFIF", 5) == 0) jfif = true;
        if (segment.marker == kApp14 && segment.bytes >= 12 && std::memcmp(p, "Adobe", 5) == 0) {
            adobe = true;
            transform = p[11];
        }
    }

    // Whether three components are YCbCr, by the markers, then the
    // components' identifiers; false for a transform the library does not
    // know, which it warns of, and the 8-bit decoder refuses.
    bool Ycbcr(const vesk::jpeg::FrameHeader& frame, bool& ycbcr) const
    {
        const auto& c = frame.components;
        if (jfif)
            ycbcr = true;
        else if (adobe)
            ycbcr = transform != 0;
        else
            ycbcr = !(c[0].id == 'R' && c[1].id == 'G' && c[2].id == 'B');
        return jfif || !adobe || transform <= 1;
    }
};

// A frame header the decoder takes: 8 or 12 bits, tables in slots 0 to 3,
// sampling factors it can bring to the frame's resolution.
bool ReadFrame(const Segment& segment, const vesk::CFrameLayout& layout, vesk::jpeg::FrameHeader& header,
               DctFrame& frame)
{
    if (!vesk::jpeg::ReadFrameHeader(segment, layout, header) || (header.precision != 8 && header.precision != 12))
        return false;
    for (std::size_t c = 0; c < header.count; ++c)
        if (header.components[c].quantisation > 3) return false;
    frame.progressive = segment.marker == kSof2;
    return frame.Lay(header, layout);
}

// Whether a progressive scan's band and point transform are a step of
// each of its components' progression, which it records: the DC alone or
// a band of AC coefficients of one component after its DC; first scans
// from nothing, refinements of one bit after the bits before.
bool Progresses(const vesk::jpeg::ScanHeader& h, DctFrame& frame)
{
    const bool dc = h.start == 0;
    if ((dc && h.end != 0) || (!dc && (h.start > h.end || h.end > 63 || h.count != 1)) ||
        (h.high != 0 && h.low != h.high - 1) || h.low > 13)
        return false;
    for (std::size_t i = 0; i < h.count; ++i) {
        std::array<int, 64>& bits = frame.components[h.component[i]].approximation;
        if (!dc && bits[0] < 0) return false;
        for (int k = h.start; k <= h.end; ++k) {
            int& at = bits[static_cast<std::size_t>(k)];
            if (h.high != std::max(at, 0)) return false;
            at = h.low;
        }
    }
    return true;
}

// A scan header of the frame, with the tables its kind of scan codes with
// at hand, and its components' quantisation tables taken at their first
// scan.
bool ReadScan(const Segment& segment, const vesk::jpeg::FrameHeader& header, const vesk::jpeg::CodingTables& tables,
              const Quantisation& quantisation, DctFrame& frame, DctScan& scan)
{
    vesk::jpeg::ScanHeader& h = scan.header;
    if (!vesk::jpeg::ReadScanHeader(segment, header, h)) return false;
    if (h.count > 1) {
        int blocks = 0;
        for (std::size_t i = 0; i < h.count; ++i) {
            const vesk::jpeg::DctComponent& c = frame.components[h.component[i]];
            blocks += c.horizontal * c.vertical;
        }
        if (blocks > kBlocksInMcu) return false;
    }
    // Sequential scans' band and point transform are not looked at: some
    // files leave them at zero.
    if (frame.progressive && !Progresses(h, frame)) return false;
    const bool dc = !frame.progressive || (h.start == 0 && h.high == 0);
    const bool ac = !frame.progressive || h.start > 0;
    for (std::size_t i = 0; i < h.count; ++i) {
        if (h.dc_table[i] > 3 || h.ac_table[i] > 3) return false;
        const vesk::jpeg::HuffmanTable& dc_table = tables.dc[h.dc_table[i]];
        const vesk::jpeg::HuffmanTable& ac_table = tables.ac[h.ac_table[i]];
        if ((dc && !dc_table.defined) || (ac && !ac_table.defined)) return false;
        scan.dc[i] = dc ? &dc_table : nullptr;
        scan.ac[i] = ac ? &ac_table : nullptr;
        vesk::jpeg::DctComponent& component = frame.components[h.component[i]];
        if (!component.scanned) {
            if (!quantisation.defined[component.quantisation_slot]) return false;
            component.quantisation = quantisation.tables[component.quantisation_slot];
            component.scanned = true;
        }
    }
    return true;
}

// The blocks a scan goes over.
std::size_t ScanBlocks(const vesk::jpeg::ScanHeader& h, const DctFrame& frame)
{
    std::size_t blocks = 0;
    for (std::size_t i = 0; i < h.count; ++i) {
        const vesk::jpeg::DctComponent& c = frame.components[h.component[i]];
        blocks += c.blocks_x * c.blocks_y;
    }
    return blocks;
}

bool AllScanned(const DctFrame& frame)
{
    return std::all_of(frame.components.begin(), frame.components.begin() + static_cast<std::ptrdiff_t>(frame.count),
                       [](const vesk::jpeg::DctComponent& c) { return c.scanned; });
}

// Decodes the frame's coefficients: segment after segment, each scan's
// data after its header, up to the end of the image, or, of a sequential
// frame, up to the scan that completes its components, after which nothing
// matters.
bool ReadCoefficients(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                      vesk::jpeg::FrameHeader& header, DctFrame& frame, ColourMarkers& markers)
{
    using namespace vesk::jpeg;
    CodingTables tables;
    Quantisation quantisation;
    std::size_t passes = 0;
    bool scanned = false;
    std::size_t pos = 2;
    for (;;) {
        std::size_t at = pos;
        while (at < size && data[at] == 0xFF) ++at;
        if (at == pos || at >= size) return false;
        const std::uint8_t marker = data[at];
        if (marker == kEoi) return scanned;
        if (IsRestart(marker)) {  // out of place, and nothing to the library
            pos = at + 1;
            continue;
        }
        Segment segment;
        if (!NextSegment(data, size, pos, segment)) return false;
        if (marker == kSof0 || marker == kSof1 || marker == kSof2) {
            if (header.count > 0 || !ReadFrame(segment, layout, header, frame)) return false;
        } else if (marker == kDqt) {
            if (!quantisation.Read(segment)) return false;
        } else if (CodingTables::Reads(marker)) {
            if (!tables.Read(segment)) return false;
        } else if (marker == kSos) {
            DctScan scan;
            if (header.count == 0 || !ReadScan(segment, header, tables, quantisation, frame, scan)) return false;
            passes += ScanBlocks(scan.header, frame);
            if (passes > kPassesOverTheBlocks * frame.Blocks() ||
                !DecodeDctScan(data, size, pos, scan, tables.restart_interval, frame))
                return false;
            scanned = true;
            if (!frame.progressive && AllScanned(frame)) return true;
        } else if (IsPassedOver(marker)) {
            // The library settles the colour at the first scan.
            if (!scanned) markers.Read(segment);
        } else {
            // Other frame kinds, and markers out of place.
            return false;
        }
    }
}

}  // namespace

CResult vesk::CJpegExtendedDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                           std::uint8_t* samples) const
{
    if (layout.bits_allocated != 16 || (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3) ||
        layout.columns < 1 || layout.rows < 1 || !vesk::jpeg::StartsImage(data, size))
        return vesk::UndecodableFrame();
    vesk::jpeg::FrameHeader header;
    DctFrame frame;
    ColourMarkers markers;
    if (!ReadCoefficients(data, size, layout, header, frame, markers)) return vesk::UndecodableFrame();
    bool ycbcr = false;
    if (frame.count == 3 && !markers.Ycbcr(header, ycbcr)) return vesk::UndecodableFrame();
    vesk::jpeg::WriteDctFrame(frame, ycbcr && !stored_rgb_, layout, samples);
    return CResult();
}
