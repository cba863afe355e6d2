#include "vesk/image/jpeg_difference_table.h"

#include <algorithm>
#include <cstddef>

vesk::jpeg::DifferenceTable::DifferenceTable(const HuffmanTable& codes) : codes_(codes)
{
    // The codes of each length in order, as the table's offsets number them.
    std::int32_t index = 0;
    for (int length = 1; length <= kBits; ++length) {
        const std::int32_t last = codes.max_code[static_cast<std::size_t>(length)];
        for (std::int32_t code = index - codes.offset[static_cast<std::size_t>(length)]; code <= last;
             ++code, ++index) {
            const int category = codes.symbols[static_cast<std::size_t>(index)];
            if (category > 15) continue;
            const auto at = static_cast<std::ptrdiff_t>(code) << (kBits - length);
            const int spread = 1 << (kBits - length);
            std::fill_n(bits_.begin() + at, spread, static_cast<std::uint8_t>(length + category));
            std::fill_n(extra_masks_.begin() + at, spread, static_cast<std::uint16_t>((1 << category) - 1));
        }
    }
}
