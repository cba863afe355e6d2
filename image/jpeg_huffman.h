// The Huffman tables of JPEG frames, lossless and DCT alike, with a look-up
// by the next bits that gives short codes and their value in one step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk::jpeg {

// Codes up to this length are found with one look-up, longer ones by length.
constexpr int kFastBits = 9;
// Marks a look-up entry that holds the code's value itself: its code and
// extra bits fit in kFastBits.
constexpr std::uint32_t kWhole = 0x80;

// The value a category's extra bits stand for: the upper half of them as
// they are, the lower half negative.
inline int Extend(int extra, int category)
{
    return extra < 1 << (category - 1) ? extra - (1 << category) + 1 : extra;
}

// What a table's symbols are: the category of a difference (lossless samples,
// DC coefficients), whose extra bits are the category's count, 16 standing for
// 32768 alone; or a run of zeros in the high four bits and the category of
// the AC coefficient after them in the low four.
enum class Symbols { kDifferences, kRunLengths };

struct HuffmanTable {
    bool defined = false;
    // By the next kFastBits bits: 0 when they begin a longer code; else the
    // bits to skip in the low 5 bits and the symbol in bits 8 to 15, and with
    // kWhole, the value modulo 2^16 in the high 16 (its extra bits skipped
    // too), without, the extra bits still to read.
    std::array<std::uint32_t, 1 << kFastBits> fast{};
    // By length: the largest code (-1 for none), and what turns a code
    // into the index of its symbol.
    std::array<std::int32_t, 17> max_code{};
    std::array<std::int32_t, 17> offset{};
    std::array<std::uint8_t, 256> symbols{};

    // From the counts of codes of each length, 1 to 16, and the symbols in
    // code order; false for counts no prefix code has.
    bool Build(const std::uint8_t* counts, const std::uint8_t* values, std::size_t total, Symbols kind);

    // The entry for the code at the top of the next 16 bits: as in `fast`,
    // or for a longer code its symbol in bits 8 to 15 and its length; 0 when
    // the bits begin no code.
    [[gnu::always_inline]] std::uint32_t Lookup(std::uint32_t next) const
    {
        const std::uint32_t entry = fast[next >> (16 - kFastBits)];
        if (entry != 0) return entry;
        for (int length = kFastBits + 1; length <= 16; ++length) {
            const auto code = static_cast<std::int32_t>(next >> (16 - length));
            if (code <= max_code[static_cast<std::size_t>(length)])
                return static_cast<std::uint32_t>(
                    symbols[static_cast<std::size_t>(code + offset[static_cast<std::size_t>(length)])] << 8 | length);
        }
        return 0;
    }

private:
    void Fill(int code, int length, int symbol, Symbols kind);
};

}  // namespace vesk::jpeg
