#include "image/jpeg_lossless_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "image/jpeg_markers.h"

namespace {

// Codes up to this length are found with one look-up, longer ones by length.
constexpr int kFastBits = 9;
// Marks a look-up entry that holds the difference itself: its code and extra
// bits fit in kFastBits.
constexpr std::uint32_t kWhole = 0x80;

unsigned ReadU16(const std::uint8_t* p)
{
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

// Where the next marker's 0xFF is, from `pos` on (past stuffed and fill
// bytes), or `size` when there is none.
std::size_t FindMarker(const std::uint8_t* data, std::size_t size, std::size_t pos)
{
    for (; pos + 1 < size; ++pos)
        if (data[pos] == 0xFF && data[pos + 1] != 0x00 && data[pos + 1] != 0xFF) return pos;
    return size;
}

// The difference a category's extra bits stand for: the upper half of them
// as they are, the lower half negative.
int Difference(int extra, int category)
{
    return extra < 1 << (category - 1) ? extra - (1 << category) + 1 : extra;
}

struct HuffmanTable {
    bool defined = false;
    // By the next kFastBits bits: 0 when they begin a longer code; else the
    // bits to skip in the low 5 bits and, with kWhole, the difference modulo
    // 2^16 in the high 16, or, without, the code's category in bits 8 to 15,
    // its extra bits still to read.
    std::array<std::uint32_t, 1 << kFastBits> fast{};
    // By length: the largest code (-1 for none), and what turns a code
    // into the index of its symbol.
    std::array<std::int32_t, 17> max_code{};
    std::array<std::int32_t, 17> offset{};
    std::array<std::uint8_t, 256> symbols{};

    // From the counts of codes of each length, 1 to 16, and the symbols in
    // code order; false for counts no prefix code has.
    bool Build(const std::uint8_t* counts, const std::uint8_t* values, std::size_t total)
    {
        *this = HuffmanTable();
        std::copy(values, values + total, symbols.begin());
        std::int32_t code = 0;
        std::int32_t index = 0;
        for (int length = 1; length <= 16; ++length) {
            const int count = counts[length - 1];
            if (code + count > (1 << length)) return false;
            offset[static_cast<std::size_t>(length)] = index - code;
            for (int i = 0; i < count; ++i, ++code, ++index)
                if (length <= kFastBits) Fill(code, length, symbols[static_cast<std::size_t>(index)]);
            max_code[static_cast<std::size_t>(length)] = count ? code - 1 : -1;
            code <<= 1;
        }
        defined = true;
        return true;
    }

private:
    // The look-up entries of a code: every kFastBits bits it begins.
    void Fill(int code, int length, int category)
    {
        const int spread = kFastBits - length;
        const int extra_count = category == 16 ? 0 : category;
        for (int rest = 0; rest < 1 << spread; ++rest) {
            auto entry = static_cast<std::uint32_t>(category << 8 | length);
            if (category <= 16 && extra_count <= spread) {
                const int extra = rest >> (spread - extra_count);
                const int difference = category == 16 ? 32768 : category > 0 ? Difference(extra, category) : 0;
                entry = static_cast<std::uint32_t>(static_cast<std::uint16_t>(difference)) << 16 | kWhole |
                        static_cast<std::uint32_t>(length + extra_count);
            }
            fast[static_cast<std::size_t>((code << spread) + rest)] = entry;
        }
    }
};

// The entropy-coded bits of a scan: stuffed zero bytes dropped, stopping at
// a marker. Past the data it reads zero bits and its count of bits at hand
// goes below zero: a scan that runs out shows as overrun once a line, not as
// a check in each read.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {}

    // At least 57 bits at hand, unless the data stops first.
    void Refill()
    {
        while (bits_ <= 56 && !stopped_) {
            if (size_ - pos_ >= 8) {
                std::uint64_t word = 0;
                for (std::size_t i = 0; i < 8; ++i) word = word << 8 | data_[pos_ + i];
                // Eight bytes without 0xFF need no stuffing or marker check.
                const std::uint64_t inverse = ~word;
                if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) == 0) {
                    const int bytes = (64 - bits_) / 8;
                    const std::uint64_t taken = bytes == 8 ? word : word >> (64 - 8 * bytes);
                    buffer_ |= taken << (64 - 8 * bytes - bits_);
                    bits_ += 8 * bytes;
                    pos_ += static_cast<std::size_t>(bytes);
                    continue;
                }
            }
            if (pos_ >= size_) {
                stopped_ = true;
                break;
            }
            const std::uint8_t byte = data_[pos_];
            if (byte == 0xFF) {
                if (pos_ + 1 >= size_ || data_[pos_ + 1] != 0x00) {
                    stopped_ = true;
                    break;
                }
                ++pos_;
            }
            ++pos_;
            buffer_ |= static_cast<std::uint64_t>(byte) << (56 - bits_);
            bits_ += 8;
        }
    }

    int Bits() const { return bits_; }
    std::uint32_t Peek16() const { return static_cast<std::uint32_t>(buffer_ >> 48); }
    void Skip(int count)
    {
        buffer_ <<= count;
        bits_ -= count;
    }
    // The next `count` bits, 1 to 16.
    std::uint32_t Take(int count)
    {
        const auto value = static_cast<std::uint32_t>(buffer_ >> (64 - count));
        Skip(count);
        return value;
    }
    bool Overran() const { return bits_ < 0; }

    // Steps over the restart marker that ends an interval, dropping the
    // interval's padding bits; false when the interval overran or no
    // restart marker follows.
    bool Restart()
    {
        if (Overran()) return false;
        pos_ = FindMarker(data_, size_, pos_);
        if (pos_ + 1 >= size_ || !vesk::jpeg::IsRestart(data_[pos_ + 1])) return false;
        pos_ += 2;
        buffer_ = 0;
        bits_ = 0;
        stopped_ = false;
        return true;
    }

    std::size_t Position() const { return pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
    std::uint64_t buffer_ = 0;  // the next bits, from the most significant on
    int bits_ = 0;
    bool stopped_ = false;
};

struct Frame {
    std::size_t components = 0;  // 0 until the frame header
    int precision = 0;
    std::array<int, 3> id{};
    std::array<bool, 3> decoded{};

    bool Complete() const
    {
        return components > 0 && std::all_of(decoded.begin(), decoded.begin() + components, [](bool d) { return d; });
    }
};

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
    const std::uint32_t next = bits.Peek16();
    const std::uint32_t entry = table.fast[next >> (16 - kFastBits)];
    if (entry & kWhole) {
        bits.Skip(static_cast<int>(entry & 0x1F));
        *out = static_cast<std::uint16_t>(predicted + static_cast<int>(entry >> 16));
        return true;
    }
    int category = -1;
    if (entry != 0) {
        bits.Skip(static_cast<int>(entry & 0x1F));
        category = static_cast<int>(entry >> 8);
    } else {
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const auto code = static_cast<std::int32_t>(next >> (16 - length));
            if (code <= table.max_code[static_cast<std::size_t>(length)]) {
                bits.Skip(length);
                category =
                    table.symbols[static_cast<std::size_t>(code + table.offset[static_cast<std::size_t>(length)])];
                break;
            }
        }
    }
    if (category < 0 || category > 16) return false;
    int difference = 0;
    if (category == 16) {
        difference = 32768;  // the one difference of its category: no extra bits
    } else if (category > 0) {
        difference = Difference(static_cast<int>(bits.Take(category)), category);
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

bool ReadFrame(const std::uint8_t* segment, std::size_t bytes, const vesk::CFrameLayout& layout, Frame& frame)
{
    if (bytes < 6) return false;
    const int precision = segment[0];
    const std::size_t count = segment[5];
    if (precision < 2 || precision > layout.bits_allocated ||
        ReadU16(segment + 1) != static_cast<unsigned>(layout.rows) ||
        ReadU16(segment + 3) != static_cast<unsigned>(layout.columns) ||
        count != static_cast<std::size_t>(layout.samples_per_pixel) || bytes != 6 + 3 * count)
        return false;
    for (std::size_t c = 0; c < count; ++c) {
        const std::uint8_t* component = segment + 6 + 3 * c;
        // Colour components all at full size: the frame has one size, and
        // an interleaved scan then has one sample of each per pixel.
        if (count > 1 && component[1] != 0x11) return false;
        frame.id[c] = component[0];
        if (std::find(frame.id.begin(), frame.id.begin() + c, frame.id[c]) != frame.id.begin() + c) return false;
    }
    frame.components = count;
    frame.precision = precision;
    return true;
}

bool ReadTables(const std::uint8_t* segment, std::size_t bytes, std::array<HuffmanTable, 4>& tables)
{
    std::size_t at = 0;
    while (at < bytes) {
        if (bytes - at < 17) return false;
        const int kind = segment[at] >> 4;
        const int slot = segment[at] & 15;
        const std::uint8_t* counts = segment + at + 1;
        std::size_t total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i];
        if (kind > 1 || slot > 3 || total > 256 || bytes - at - 17 < total) return false;
        // Lossless scans use the tables of the first class only.
        if (kind == 0 && !tables[static_cast<std::size_t>(slot)].Build(counts, counts + 16, total)) return false;
        at += 17 + total;
    }
    return true;
}

// A scan header; marks the scan's components decoded.
bool ReadScan(const std::uint8_t* segment, std::size_t bytes, const std::array<HuffmanTable, 4>& tables, Frame& frame,
              Scan& scan)
{
    if (bytes < 1) return false;
    scan.count = segment[0];
    if (scan.count < 1 || scan.count > frame.components || bytes != 4 + 2 * scan.count) return false;
    for (std::size_t i = 0; i < scan.count; ++i) {
        const int id = segment[1 + 2 * i];
        const std::size_t slot = segment[2 + 2 * i] >> 4;
        const auto found = std::find(frame.id.begin(), frame.id.begin() + frame.components, id);
        const auto k = static_cast<std::size_t>(found - frame.id.begin());
        if (k == frame.components || frame.decoded[k] || slot > 3 || !tables[slot].defined) return false;
        frame.decoded[k] = true;
        scan.place[i] = k;
        scan.table[i] = &tables[slot];
    }
    const std::uint8_t* tail = segment + 1 + 2 * scan.count;
    scan.predictor = tail[0];
    scan.point_transform = tail[2] & 15;
    return scan.predictor >= 1 && scan.predictor <= 7 && scan.point_transform < frame.precision;
}

// Segments that carry nothing for decoding: application data, comments,
// quantisation tables.
bool IsPassedOver(std::uint8_t marker)
{
    return vesk::jpeg::IsApplication(marker) || marker == vesk::jpeg::kCom || marker == vesk::jpeg::kDqt;
}

}  // namespace

CResult vesk::CJpegLosslessDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                           std::uint8_t* samples) const
{
    if ((layout.bits_allocated != 8 && layout.bits_allocated != 16) ||
        (layout.samples_per_pixel != 1 && layout.samples_per_pixel != 3) || layout.columns < 1 || layout.rows < 1 ||
        size < 2 || data[0] != 0xFF || data[1] != vesk::jpeg::kSoi)
        return vesk::UndecodableFrame();
    Frame frame;
    std::array<HuffmanTable, 4> tables;
    std::size_t restart_interval = 0;
    std::size_t pos = 2;
    // Segment after segment, until the last component is decoded: what
    // follows then, the end-of-image marker or not, does not matter.
    for (;;) {
        if (pos >= size || data[pos] != 0xFF) return vesk::UndecodableFrame();
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
        if (size - pos < 3) return vesk::UndecodableFrame();
        const std::uint8_t marker = data[pos];
        const std::size_t length = ReadU16(data + pos + 1);
        if (length < 2 || length > size - pos - 1) return vesk::UndecodableFrame();
        const std::uint8_t* segment = data + pos + 3;
        const std::size_t bytes = length - 2;
        pos += 1 + length;
        if (marker == vesk::jpeg::kSof3) {
            if (frame.components > 0 || !ReadFrame(segment, bytes, layout, frame)) return vesk::UndecodableFrame();
        } else if (marker == vesk::jpeg::kDht) {
            if (!ReadTables(segment, bytes, tables)) return vesk::UndecodableFrame();
        } else if (marker == vesk::jpeg::kDri) {
            if (bytes != 2) return vesk::UndecodableFrame();
            restart_interval = ReadU16(segment);
        } else if (marker == vesk::jpeg::kSos) {
            Scan scan;
            if (!ReadScan(segment, bytes, tables, frame, scan) ||
                !DecodeScan(data, size, pos, scan, frame.precision, restart_interval, layout, samples))
                return vesk::UndecodableFrame();
            if (frame.Complete()) return CResult();
            pos = FindMarker(data, size, pos);
        } else if (!IsPassedOver(marker)) {
            // Other frame kinds, markers out of place, and the end of the
            // image before all components.
            return vesk::UndecodableFrame();
        }
    }
}
