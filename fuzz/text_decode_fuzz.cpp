// Any input as a Specific Character Set value and a text value: the bytes
// up to the first NUL name the set, the first byte after it chooses how the
// value is delimited, the rest is the value.
#include <cstdint>
#include <string_view>

#include "vesk/dicom/character_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos || nul + 1 >= input.size()) return 0;
    const vesk::CCharacterSet set = vesk::CCharacterSet::FromValue(input.substr(0, nul));
    const auto kind = static_cast<vesk::TextKind>(static_cast<unsigned char>(input[nul + 1]) % 3);
    const std::string text = set.Decode(input.substr(nul + 2), kind);
    // Whatever the bytes, the text is UTF-8 (the decoders' U+FFFD included).
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > text.size()) __builtin_trap();
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) __builtin_trap();
        }
        i += n;
    }
    return 0;
}
