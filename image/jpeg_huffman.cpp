#include "vesk/image/jpeg_huffman.h"

#include <algorithm>

bool vesk::jpeg::HuffmanTable::Build(const std::uint8_t* counts, const std::uint8_t* values, std::size_t total,
                                     Symbols kind)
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
            if (length <= kFastBits) Fill(code, length, symbols[static_cast<std::size_t>(index)], kind);
        max_code[static_cast<std::size_t>(length)] = count ? code - 1 : -1;
        code <<= 1;
    }
    defined = true;
    return true;
}

// The look-up entries of a code: every kFastBits bits it begins.
void vesk::jpeg::HuffmanTable::Fill(int code, int length, int symbol, Symbols kind)
{
    const int spread = kFastBits - length;
    // Categories past 16 are no differences: their entries say so to the
    // decoder by leaving the value out.
    const bool valued = kind == Symbols::kRunLengths || symbol <= 16;
    const int category = kind == Symbols::kRunLengths ? symbol & 15 : symbol;
    const int extra_count = kind == Symbols::kDifferences && symbol == 16 ? 0 : category;
    for (int rest = 0; rest < 1 << spread; ++rest) {
        auto entry = static_cast<std::uint32_t>(symbol << 8 | length);
        if (valued && extra_count <= spread) {
            const int extra = rest >> (spread - extra_count);
            const int value = extra_count != category ? 32768 : category > 0 ? Extend(extra, category) : 0;
            entry |= static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << 16 | kWhole;
            entry += static_cast<std::uint32_t>(extra_count);
        }
        fast[static_cast<std::size_t>((code << spread) + rest)] = entry;
    }
}
