#include "vesk/image/jpeg2000_header.h"

#include <algorithm>
#include <array>
#include <vector>

#include "vesk/dicom/tag_reader.h"

namespace {

constexpr unsigned kSoc = 0xFF4F;
constexpr unsigned kCap = 0xFF50;
constexpr unsigned kSiz = 0xFF51;
constexpr unsigned kCod = 0xFF52;
constexpr unsigned kCoc = 0xFF53;
constexpr unsigned kCpf = 0xFF59;
// The code-block style bit of HTJ2K's block coder (ISO/IEC 15444-15).
constexpr std::uint8_t kHighThroughputBlocks = 0x40;
constexpr unsigned kSot = 0xFF90;
constexpr unsigned kSod = 0xFF93;
constexpr unsigned kEoc = 0xFFD9;

// The marker segments OpenJPEG reads by their length, in the main header and
// in a tile-part's. It reads any other marker by looking for the next one it
// knows, inside the segment too, so a segment it would not skip as we do is
// refused.
constexpr std::array<unsigned, 17> kMainMarkers = {kCap,   kCod,   kCoc,   0xFF55, 0xFF57, kCpf,
                                                   0xFF5C, 0xFF5D, 0xFF5E, 0xFF5F, 0xFF60, 0xFF63,
                                                   0xFF64, 0xFF74, 0xFF75, 0xFF77, 0xFF78};
constexpr std::array<unsigned, 12> kTilePartMarkers = {kCod,   kCoc,   0xFF58, 0xFF5C, 0xFF5D, 0xFF5E,
                                                       0xFF5F, 0xFF61, 0xFF64, 0xFF74, 0xFF75, 0xFF77};

constexpr std::uint32_t kJp2Header = 0x6A703268;      // 'jp2h'
constexpr std::uint32_t kJp2Codestream = 0x6A703263;  // 'jp2c'
constexpr std::uint32_t kPalette = 0x70636C72;        // 'pclr'

// The most decomposition levels a codestream may have.
constexpr unsigned kMaxLevels = 32;
// A quality layer is a step a reader may stop at: encoders write one or a
// few dozen, OpenJPEG's own at most 100 (its parameters hold a rate for
// each). Above 1024 a layer count is no encoder's; below, the packets of
// all layers must still fit in the frame's bytes.
constexpr unsigned kMaxLayers = 1024;
// OpenJPEG keeps about 6 KB of coding parameters per tile and 1 KB per
// tile-component from the main header on, so 4096 tiles cost at most 32 MB.
// Encoders tile a picture, if at all, in 256 pixels or more a side, which
// makes 4096 tiles of even a 16384 x 16384 picture.
constexpr std::uint64_t kMaxTiles = 4096;
// Every precinct of every band and every code block costs OpenJPEG about
// half a kilobyte and 5 microseconds before a packet is read. Encoders write
// code blocks of 64 x 64 samples, at times 32 x 32; the smallest the format
// allows are 4 x 4, which with their precincts make fewer than one per 8
// samples: more, as precincts of a sample or two make, is taken for hostile.
// The allowance covers the few of a small picture.
constexpr std::uint64_t kSamplesPerBlock = 8;
constexpr std::uint64_t kBlockAllowance = 16384;

unsigned U16(const std::uint8_t* p)
{
    return vesk::ReadU16(p, vesk::ByteOrder::Big);
}
std::uint32_t U32(const std::uint8_t* p)
{
    return vesk::ReadU32(p, vesk::ByteOrder::Big);
}

std::uint64_t CeilDiv(std::uint64_t v, std::uint64_t d)
{
    return (v + d - 1) / d;
}
std::uint64_t CeilShift(std::uint64_t v, unsigned s)
{
    return (v + (std::uint64_t{1} << s) - 1) >> s;
}
// How many cells of a grid of 2^s meet [a, b).
std::uint64_t Cells(std::uint64_t a, std::uint64_t b, unsigned s)
{
    return a >= b ? 0 : CeilShift(b, s) - (a >> s);
}

// A tile-component's coding style: its decomposition levels, the size of its
// code blocks and, by resolution, of its precincts (exponents of two; a
// precinct's width in the low four bits, its height in the high).
struct Style {
    unsigned levels = 0;
    unsigned block_width = 0;
    unsigned block_height = 0;
    std::array<std::uint8_t, kMaxLevels + 1> precincts{};
};

// A tile's coding: its quality layers and the style of each component.
struct Coding {
    unsigned layers = 0;
    std::vector<Style> styles;
};

// Whether the syntax has HTJ2K's block coder, and whether a COD or COC
// segment has chosen it.
struct BlockCoders {
    bool high_throughput_expected = false;
    bool high_throughput_found = false;
};

struct Component {
    unsigned dx = 1;
    unsigned dy = 1;
};

// The image and tile grid of the SIZ segment, on the reference grid.
struct Grid {
    std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint64_t tile_x0 = 0, tile_y0 = 0, tile_width = 0, tile_height = 0;
    std::uint64_t across = 0, down = 0;
    std::vector<Component> components;
};

// The SIZ segment's body: the image of the layout, in tiles that start at or
// before the image and meet it, so none is empty and there are no more
// tiles than pixels.
bool ReadSize(const std::uint8_t* p, std::size_t n, const vesk::CFrameLayout& layout, Grid& grid)
{
    if (n < 36) return false;
    const unsigned count = U16(p + 34);
    if (count != static_cast<unsigned>(layout.samples_per_pixel) || n != 36 + 3 * std::size_t{count}) return false;
    grid.x1 = U32(p + 2);
    grid.y1 = U32(p + 6);
    grid.x0 = U32(p + 10);
    grid.y0 = U32(p + 14);
    grid.tile_width = U32(p + 18);
    grid.tile_height = U32(p + 22);
    grid.tile_x0 = U32(p + 26);
    grid.tile_y0 = U32(p + 30);
    if (grid.x1 <= grid.x0 || grid.y1 <= grid.y0 || grid.x1 - grid.x0 != static_cast<std::uint64_t>(layout.columns) ||
        grid.y1 - grid.y0 != static_cast<std::uint64_t>(layout.rows))
        return false;
    if (grid.tile_width == 0 || grid.tile_height == 0 || grid.tile_x0 > grid.x0 || grid.tile_y0 > grid.y0 ||
        grid.tile_x0 + grid.tile_width <= grid.x0 || grid.tile_y0 + grid.tile_height <= grid.y0)
        return false;
    grid.across = CeilDiv(grid.x1 - grid.tile_x0, grid.tile_width);
    grid.down = CeilDiv(grid.y1 - grid.tile_y0, grid.tile_height);
    if (grid.across * grid.down > kMaxTiles) return false;
    for (unsigned c = 0; c < count; ++c) {
        const std::uint8_t* s = p + 36 + 3 * c;
        const unsigned precision = (s[0] & 0x7Fu) + 1;
        if (precision > static_cast<unsigned>(layout.bits_allocated) || s[1] == 0 || s[2] == 0) return false;
        grid.components.push_back(Component{s[1], s[2]});
    }
    return true;
}

// The style parameters of a COD or COC segment (SPcod, SPcoc), which must
// end the segment.
bool ReadStyle(const std::uint8_t* p, std::size_t n, bool with_precincts, BlockCoders& coders, Style& style)
{
    if (n < 5 || p[0] > kMaxLevels) return false;
    style.levels = p[0];
    style.block_width = p[1] + 2u;
    style.block_height = p[2] + 2u;
    // At most 1024 samples a side and 4096 in all.
    if (p[1] > 8 || p[2] > 8 || p[1] + p[2] > 8) return false;
    // High-throughput code blocks, of a tile-component or, beside plain
    // ones, in it (with bit 0x80). Debian 12's OpenJPEG (2.5.0) aborts on an
    // assertion in their decoder when their MEL bits are damaged: under a
    // plain JPEG 2000 syntax they are not handed to it, under HTJ2K's only
    // in a process of their own.
    if (p[3] & kHighThroughputBlocks) {
        if (!coders.high_throughput_expected) return false;
        coders.high_throughput_found = true;
    }
    if (!with_precincts) {
        style.precincts.fill(0xFF);
        return n == 5;
    }
    if (n != 6 + std::size_t{style.levels}) return false;
    for (unsigned r = 0; r <= style.levels; ++r) {
        const std::uint8_t size = p[5 + r];
        // Only the lowest resolution may have precincts of one sample.
        if (r > 0 && ((size & 0x0F) == 0 || (size & 0xF0) == 0)) return false;
        style.precincts[r] = size;
    }
    return true;
}

// A COD segment sets the layers and every component's style, as OpenJPEG
// reads it, over any COC before it; a COC one component's.
bool ReadCoding(unsigned marker, const std::uint8_t* p, std::size_t n, BlockCoders& coders, Coding& coding)
{
    Style style;
    if (marker == kCod) {
        // Style, progression order, layers, colour transform.
        if (n < 5) return false;
        const unsigned layers = U16(p + 2);
        if (layers == 0 || layers > kMaxLayers || !ReadStyle(p + 5, n - 5, p[0] & 1, coders, style)) return false;
        coding.layers = layers;
        std::fill(coding.styles.begin(), coding.styles.end(), style);
        return true;
    }
    // One byte names the component of a codestream of fewer than 257.
    if (n < 2 || p[0] >= coding.styles.size() || !ReadStyle(p + 2, n - 2, p[1] & 1, coders, style)) return false;
    coding.styles[p[0]] = style;
    return true;
}

// The body of a CAP segment: Pcap, a bit for each part of the standard
// whose capabilities the codestream uses, and a 16-bit Ccap for each bit set.
bool CapabilitiesFit(const std::uint8_t* p, std::size_t n)
{
    if (n < 4) return false;
    std::uint32_t parts = U32(p);
    std::size_t count = 0;
    for (; parts; parts &= parts - 1) ++count;
    return n == 4 + 2 * count;
}

// Reads the marker segments from `at` to the `end` marker (SOT after the
// main header, SOD after a tile-part's), all within `size`, and those that
// set the coding into `coding`. False for a segment cut short, one of a
// marker not in `known`, or a coding, capabilities (CAP) or profile (CPF,
// 16-bit numbers, one at the least) segment that is not one.
template <std::size_t N>
bool ReadSegments(const std::uint8_t* data, std::size_t size, std::size_t& at, unsigned end,
                  const std::array<unsigned, N>& known, BlockCoders& coders, Coding& coding)
{
    for (;;) {
        if (size - at < 2) return false;
        const unsigned marker = U16(data + at);
        if (marker == end) return true;
        if (std::find(known.begin(), known.end(), marker) == known.end() || size - at < 4) return false;
        const unsigned length = U16(data + at + 2);
        if (length < 2 || length > size - at - 2) return false;
        const std::uint8_t* body = data + at + 4;
        const std::size_t n = length - 2u;
        if ((marker == kCod || marker == kCoc) && !ReadCoding(marker, body, n, coders, coding)) return false;
        if (marker == kCap && !CapabilitiesFit(body, n)) return false;
        if (marker == kCpf && (n < 2 || n % 2 != 0)) return false;
        at += 2 + std::size_t{length};
    }
}

// Walks the tile-parts from the first SOT on, each by its length, and reads
// their headers' coding into their tile's. True at the end of the data, the
// end-of-codestream marker or a last tile-part that runs to the end.
bool ReadTileParts(const std::uint8_t* data, std::size_t size, std::size_t at, BlockCoders& coders,
                   std::vector<Coding>& tiles)
{
    for (;;) {
        if (size - at < 2 || U16(data + at) == kEoc) return true;
        if (U16(data + at) != kSot || size - at < 12 || U16(data + at + 2) != 10) return false;
        const unsigned tile = U16(data + at + 4);
        const std::uint32_t length = U32(data + at + 6);
        if (tile >= tiles.size() || (length != 0 && (length < 14 || length > size - at))) return false;
        const std::size_t end = length == 0 ? size : at + length;
        std::size_t header = at + 12;
        if (!ReadSegments(data, end, header, kSod, kTilePartMarkers, coders, tiles[tile])) return false;
        if (length == 0) return true;
        at = end;
    }
}

struct Cost {
    std::uint64_t packets = 0;
    std::uint64_t blocks = 0;  // precincts of each band and code blocks
};

// What a tile's precincts and code blocks cost, as OpenJPEG lays them out.
void AddTile(const Grid& grid, std::uint64_t tile, const Coding& coding, Cost& cost)
{
    const std::uint64_t p = tile % grid.across, q = tile / grid.across;
    const std::uint64_t tx0 = std::max(grid.tile_x0 + p * grid.tile_width, grid.x0);
    const std::uint64_t tx1 = std::min(grid.tile_x0 + (p + 1) * grid.tile_width, grid.x1);
    const std::uint64_t ty0 = std::max(grid.tile_y0 + q * grid.tile_height, grid.y0);
    const std::uint64_t ty1 = std::min(grid.tile_y0 + (q + 1) * grid.tile_height, grid.y1);
    for (std::size_t c = 0; c < grid.components.size(); ++c) {
        const Style& style = coding.styles[c];
        const std::uint64_t cx0 = CeilDiv(tx0, grid.components[c].dx), cx1 = CeilDiv(tx1, grid.components[c].dx);
        const std::uint64_t cy0 = CeilDiv(ty0, grid.components[c].dy), cy1 = CeilDiv(ty1, grid.components[c].dy);
        for (unsigned r = 0; r <= style.levels; ++r) {
            const unsigned level = style.levels - r;
            const unsigned px = style.precincts[r] & 0x0Fu, py = style.precincts[r] >> 4;
            const std::uint64_t precincts = Cells(CeilShift(cx0, level), CeilShift(cx1, level), px) *
                                            Cells(CeilShift(cy0, level), CeilShift(cy1, level), py);
            cost.packets += precincts * coding.layers;
            // A band's precincts are half the resolution's; the code blocks
            // no larger than they.
            const unsigned bw = std::min(style.block_width, r == 0 ? px : px - 1);
            const unsigned bh = std::min(style.block_height, r == 0 ? py : py - 1);
            if (r == 0) {
                cost.blocks += precincts + Cells(CeilShift(cx0, level), CeilShift(cx1, level), bw) *
                                               Cells(CeilShift(cy0, level), CeilShift(cy1, level), bh);
                continue;
            }
            // The high-pass bands of the level below, shifted half a sample.
            for (unsigned band = 1; band <= 3; ++band) {
                const std::uint64_t ox = band & 1u, oy = band >> 1;
                const std::uint64_t bx0 = CeilShift(cx0 + (ox << level), level + 1) - ox;
                const std::uint64_t bx1 = CeilShift(cx1 + (ox << level), level + 1) - ox;
                const std::uint64_t by0 = CeilShift(cy0 + (oy << level), level + 1) - oy;
                const std::uint64_t by1 = CeilShift(cy1 + (oy << level), level + 1) - oy;
                cost.blocks += precincts + Cells(bx0, bx1, bw) * Cells(by0, by1, bh);
            }
        }
    }
}

// A codestream of the layout, from SOC to its end, whose packets, one byte
// each at the least, fit in its bytes, and whose precincts and code blocks
// are in proportion to its samples.
bool CodestreamFits(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout, BlockCoders& coders,
                    std::uint64_t& tile_pixels)
{
    if (size < 6 || U16(data) != kSoc || U16(data + 2) != kSiz) return false;
    const unsigned length = U16(data + 4);
    Grid grid;
    if (length < 2 || length > size - 4 || !ReadSize(data + 6, length - 2u, layout, grid)) return false;
    Coding main;
    main.styles.resize(grid.components.size());
    std::size_t at = 4 + std::size_t{length};
    if (!ReadSegments(data, size, at, kSot, kMainMarkers, coders, main) || main.layers == 0) return false;
    std::vector<Coding> tiles(grid.across * grid.down, main);
    if (!ReadTileParts(data, size, at, coders, tiles)) return false;
    tile_pixels = std::min(grid.tile_width, grid.x1 - grid.x0) * std::min(grid.tile_height, grid.y1 - grid.y0);

    const std::uint64_t samples = static_cast<std::uint64_t>(layout.columns) * static_cast<std::uint64_t>(layout.rows) *
                                  static_cast<std::uint64_t>(layout.samples_per_pixel);
    Cost cost;
    for (std::uint64_t t = 0; t < tiles.size(); ++t) {
        AddTile(grid, t, tiles[t], cost);
        if (cost.packets > size || cost.blocks > samples / kSamplesPerBlock + kBlockAllowance) return false;
    }
    return true;
}

// A box's type and where its contents start and it ends, within `size`: a
// length of 1 is followed by the 8-byte length, one of 0 runs to the end.
bool ReadBox(const std::uint8_t* data, std::size_t size, std::size_t at, std::uint32_t& type, std::size_t& contents,
             std::size_t& end)
{
    if (size - at < 8) return false;
    std::uint64_t length = U32(data + at);
    type = U32(data + at + 4);
    contents = at + 8;
    if (length == 1) {
        if (size - at < 16) return false;
        length = std::uint64_t{U32(data + at + 8)} << 32 | U32(data + at + 12);
        contents = at + 16;
    } else if (length == 0) {
        length = size - at;
    }
    if (length < contents - at || length > size - at) return false;
    end = at + static_cast<std::size_t>(length);
    return true;
}

// The JP2 header's boxes, with no palette: OpenJPEG expands a palette into
// a component per column, as many as 255 of the picture's size, after
// decoding.
bool HeaderFits(const std::uint8_t* data, std::size_t end, std::size_t at)
{
    while (at < end) {
        std::uint32_t type = 0;
        std::size_t contents = 0, next = 0;
        if (!ReadBox(data, end, at, type, contents, next) || type == kPalette) return false;
        at = next;
    }
    return true;
}

// Where the codestream of a JP2 file starts: in its first contiguous
// codestream box, all boxes before it within the data.
bool FindCodestream(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t& start)
{
    while (at < size) {
        std::uint32_t type = 0;
        std::size_t contents = 0, end = 0;
        if (!ReadBox(data, size, at, type, contents, end)) return false;
        if (type == kJp2Codestream) {
            start = contents;
            return true;
        }
        if (type == kJp2Header && !HeaderFits(data, end, contents)) return false;
        at = end;
    }
    return false;
}

}  // namespace

vesk::CJpeg2000Frame vesk::CheckJpeg2000Frame(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                                              bool high_throughput)
{
    CJpeg2000Frame frame;
    // Columns and rows are 16-bit numbers in a data set, which keeps every
    // count below within 64 bits.
    if (layout.columns < 1 || layout.rows < 1 || layout.columns > 0xFFFF || layout.rows > 0xFFFF) return frame;
    if ((layout.bits_allocated != 8 && layout.bits_allocated != 16) ||
        (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3))
        return frame;
    BlockCoders coders;
    coders.high_throughput_expected = high_throughput;
    static const std::uint8_t kSignature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (size < sizeof kSignature || !std::equal(kSignature, kSignature + sizeof kSignature, data)) {
        if (CodestreamFits(data, size, layout, coders, frame.tile_pixels)) frame.format = Jpeg2000Format::kCodestream;
    } else {
        // OpenJPEG reads the codestream on past its box, to its end marker.
        std::size_t start = 0;
        if (FindCodestream(data, size, sizeof kSignature, start) &&
            CodestreamFits(data + start, size - start, layout, coders, frame.tile_pixels))
            frame.format = Jpeg2000Format::kJp2;
    }
    frame.high_throughput = frame.format != Jpeg2000Format::kRefused && coders.high_throughput_found;
    return frame;
}
