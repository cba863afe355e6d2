#include "vesk/image/jpeg_dct_scans.h"

#include <algorithm>

#include "vesk/image/jpeg_bit_reader.h"

namespace {

using vesk::jpeg::BitReader;
using vesk::jpeg::DctComponent;
using vesk::jpeg::DctFrame;
using vesk::jpeg::DctScan;
using vesk::jpeg::HuffmanTable;
using vesk::jpeg::kNatural;
using vesk::jpeg::kWhole;

// A coefficient to its 16 bits, as the library keeps coefficients.
std::int16_t Coefficient(int value)
{
    return static_cast<std::int16_t>(value);
}

// The value of a category's extra bits, the category 1 to 16, which follow
// a code whose look-up entry did not hold them.
int ExtraValue(BitReader& bits, int category)
{
    return vesk::jpeg::Extend(static_cast<int>(bits.Take(category)), category);
}

// The next DC difference. Categories past 15 are refused, as the library
// refuses DC tables that have them.
[[gnu::always_inline]] inline bool Difference(BitReader& bits, const HuffmanTable& table, int& difference)
{
    // A code and its extra bits take at most 32 bits.
    if (bits.Bits() < 32) bits.Refill();
    const std::uint32_t entry = table.Lookup(bits.Peek16());
    const int category = static_cast<int>(entry >> 8 & 0xFF);
    if (entry == 0 || category > 15) return false;
    bits.Skip(static_cast<int>(entry & 0x1F));
    difference = entry & kWhole ? static_cast<std::int16_t>(entry >> 16)
                 : category > 0 ? ExtraValue(bits, category)
                                : 0;
    return true;
}

// The next run of zeros and size of an AC coefficient, and the coefficient
// (0 for size 0); bits left at hand for an end-of-band run's count.
[[gnu::always_inline]] inline bool RunLength(BitReader& bits, const HuffmanTable& table, int& symbol, int& value)
{
    if (bits.Bits() < 32) bits.Refill();
    const std::uint32_t entry = table.Lookup(bits.Peek16());
    if (entry == 0) return false;
    bits.Skip(static_cast<int>(entry & 0x1F));
    symbol = static_cast<int>(entry >> 8 & 0xFF);
    const int size = symbol & 15;
    value = size == 0 ? 0 : entry & kWhole ? static_cast<std::int16_t>(entry >> 16) : ExtraValue(bits, size);
    return true;
}

// The blocks that end a band with this one: a run whose count has `run`
// bits, after the code that says so.
int EndOfBandRun(BitReader& bits, int run)
{
    return (1 << run) + (run > 0 ? static_cast<int>(bits.Take(run)) : 0);
}

// The next bit of a scan that sends them one at a time.
bool Bit(BitReader& bits)
{
    if (bits.Bits() < 1) bits.Refill();
    return bits.Take(1) != 0;
}

// The coders of one kind of scan each: a block's data into its coefficients,
// and what a restart marker resets. `i` is the component's place in the scan.

class Sequential {
public:
    explicit Sequential(const DctScan& scan) : scan_(scan) {}
    void Restart() { predictors_.fill(0); }

    [[gnu::always_inline]] bool Block(BitReader& bits, std::size_t i, std::int16_t* block)
    {
        std::fill(block, block + 64, std::int16_t{0});
        int difference;
        if (!Difference(bits, *scan_.dc[i], difference)) return false;
        // Kept to 16 bits as the coefficient is, which loses nothing of it.
        predictors_[i] = Coefficient(predictors_[i] + difference);
        block[0] = Coefficient(predictors_[i]);
        const HuffmanTable& ac = *scan_.ac[i];
        for (int k = 1; k < 64;) {
            int symbol, value;
            if (!RunLength(bits, ac, symbol, value)) return false;
            if ((symbol & 15) == 0) {
                if (symbol != 0xF0) break;  // the end of the block; else sixteen zeros
                k += 16;
                continue;
            }
            k += symbol >> 4;
            if (k > 63) return false;
            block[kNatural[static_cast<std::size_t>(k++)]] = Coefficient(value);
        }
        return true;
    }

private:
    const DctScan& scan_;
    std::array<int, 3> predictors_{};
};

// A point transform's shift of a coefficient, on its 16 bits.
std::int16_t Shifted(int value, int low)
{
    return Coefficient(static_cast<int>(static_cast<unsigned>(value) << low));
}

class DcFirst {
public:
    explicit DcFirst(const DctScan& scan) : scan_(scan) {}
    void Restart() { predictors_.fill(0); }

    [[gnu::always_inline]] bool Block(BitReader& bits, std::size_t i, std::int16_t* block)
    {
        int difference;
        if (!Difference(bits, *scan_.dc[i], difference)) return false;
        predictors_[i] = Coefficient(predictors_[i] + difference);
        block[0] = Shifted(predictors_[i], scan_.header.low);
        return true;
    }

private:
    const DctScan& scan_;
    std::array<int, 3> predictors_{};
};

class DcRefinement {
public:
    explicit DcRefinement(const DctScan& scan) : bit_(1 << scan.header.low) {}
    void Restart() {}

    [[gnu::always_inline]] bool Block(BitReader& bits, std::size_t, std::int16_t* block)
    {
        if (Bit(bits)) block[0] = Coefficient(block[0] | bit_);
        return true;
    }

private:
    int bit_;
};

class AcFirst {
public:
    explicit AcFirst(const DctScan& scan) : scan_(scan) {}
    void Restart() { run_ = 0; }

    [[gnu::always_inline]] bool Block(BitReader& bits, std::size_t, std::int16_t* block)
    {
        if (run_ > 0) {
            --run_;
            return true;
        }
        const int end = scan_.header.end;
        for (int k = scan_.header.start; k <= end;) {
            int symbol, value;
            if (!RunLength(bits, *scan_.ac[0], symbol, value)) return false;
            const int run = symbol >> 4;
            if ((symbol & 15) == 0) {
                if (run < 15) {
                    run_ = EndOfBandRun(bits, run) - 1;
                    break;
                }
                k += 16;
                continue;
            }
            k += run;
            if (k > end) return false;
            block[kNatural[static_cast<std::size_t>(k++)]] = Shifted(value, scan_.header.low);
        }
        return true;
    }

private:
    const DctScan& scan_;
    int run_ = 0;  // blocks still to pass over, the band at its end
};

class AcRefinement {
public:
    explicit AcRefinement(const DctScan& scan) : scan_(scan), bit_(1 << scan.header.low) {}
    void Restart() { run_ = 0; }

    [[gnu::always_inline]] bool Block(BitReader& bits, std::size_t, std::int16_t* block)
    {
        const int end = scan_.header.end;
        int k = scan_.header.start;
        if (run_ == 0) {
            for (; k <= end; ++k) {
                int symbol, value;
                if (!RunLength(bits, *scan_.ac[0], symbol, value)) return false;
                int run = symbol >> 4;
                const int size = symbol & 15;
                // A coefficient that becomes nonzero now is one, its sign
                // given; a larger one is not this scan's bit.
                if (size > 1) return false;
                if (size == 0 && run < 15) {
                    run_ = EndOfBandRun(bits, run);
                    break;
                }
                // Past the coefficients that are nonzero already, each with
                // its bit, and `run` zero ones, to the one that becomes
                // nonzero (or the sixteenth zero).
                for (; k <= end; ++k) {
                    std::int16_t& c = block[kNatural[static_cast<std::size_t>(k)]];
                    if (c != 0)
                        Correct(bits, c);
                    else if (--run < 0)
                        break;
                }
                if (size == 1) {
                    if (k > end) return false;
                    block[kNatural[static_cast<std::size_t>(k)]] = Coefficient(value > 0 ? bit_ : -bit_);
                }
            }
        }
        if (run_ > 0) {
            // The rest of the band: its nonzero coefficients' bits alone.
            for (; k <= end; ++k) {
                std::int16_t& c = block[kNatural[static_cast<std::size_t>(k)]];
                if (c != 0) Correct(bits, c);
            }
            --run_;
        }
        return true;
    }

private:
    // The next bit of a coefficient nonzero before: its magnitude grows by
    // the scan's bit when the bit is set and was not.
    [[gnu::always_inline]] void Correct(BitReader& bits, std::int16_t& c) const
    {
        if (Bit(bits) && (c & bit_) == 0) c = Coefficient(c >= 0 ? c + bit_ : c - bit_);
    }

    const DctScan& scan_;
    int bit_;
    int run_ = 0;
};

// Every MCU of the scan in order, a row of them at a time: one block of the
// one component of a scan that is not interleaved, the blocks of each
// component's factors of one that is; restart markers after each interval.
template <class Coder>
bool EachBlock(BitReader& reader, const DctScan& scan, std::size_t restart_interval, DctFrame& frame, Coder coder)
{
    const vesk::jpeg::ScanHeader& header = scan.header;
    DctComponent& first = frame.components[header.component[0]];
    const bool interleaved = header.count > 1;
    const std::size_t mcus_x = interleaved ? frame.mcus_x : first.blocks_x;
    const std::size_t mcus_y = interleaved ? frame.mcus_y : first.blocks_y;
    std::size_t until_restart = restart_interval;
    for (std::size_t y = 0; y < mcus_y; ++y) {
        BitReader bits = reader;
        for (std::size_t x = 0; x < mcus_x; ++x) {
            if (restart_interval > 0) {
                if (until_restart == 0) {
                    if (!bits.Restart()) return false;
                    coder.Restart();
                    until_restart = restart_interval;
                }
                --until_restart;
            }
            if (!interleaved) {
                if (!coder.Block(bits, 0, first.Block(x, y))) return false;
                continue;
            }
            for (std::size_t i = 0; i < header.count; ++i) {
                DctComponent& component = frame.components[header.component[i]];
                const auto h = static_cast<std::size_t>(component.horizontal);
                const auto v = static_cast<std::size_t>(component.vertical);
                for (std::size_t by = 0; by < v; ++by)
                    for (std::size_t bx = 0; bx < h; ++bx)
                        if (!coder.Block(bits, i, component.Block(x * h + bx, y * v + by))) return false;
            }
        }
        if (bits.Overran()) return false;
        reader = bits;
    }
    return true;
}

}  // namespace

bool vesk::jpeg::DecodeDctScan(const std::uint8_t* data, std::size_t size, std::size_t& pos, const DctScan& scan,
                               std::size_t restart_interval, DctFrame& frame)
{
    BitReader reader(data, size, pos);
    const ScanHeader& header = scan.header;
    bool decoded;
    if (!frame.progressive)
        decoded = EachBlock(reader, scan, restart_interval, frame, Sequential(scan));
    else if (header.start == 0 && header.high == 0)
        decoded = EachBlock(reader, scan, restart_interval, frame, DcFirst(scan));
    else if (header.start == 0)
        decoded = EachBlock(reader, scan, restart_interval, frame, DcRefinement(scan));
    else if (header.high == 0)
        decoded = EachBlock(reader, scan, restart_interval, frame, AcFirst(scan));
    else
        decoded = EachBlock(reader, scan, restart_interval, frame, AcRefinement(scan));
    if (!decoded) return false;
    pos = FindMarker(data, size, reader.Position());
    return true;
}
