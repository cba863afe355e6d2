#include "vesk/dicom/detail/utf8.h"

#include <cstddef>

namespace vesk::detail {

void AppendUtf8(std::string& out, std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The number of continuation bytes, and the range of the first of
        // them, which rules out overlong forms, surrogates and code points
        // above U+10FFFF.
        std::size_t trail = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            AppendReplacement(out);
            ++i;
            continue;
        }
        std::size_t length = 1;
        while (length <= trail && i + length < n) {
            const unsigned char c = p[i + length];
            if (c < low || c > high) break;
            low = 0x80;
            high = 0xBF;
            ++length;
        }
        if (length == trail + 1) {
            out.append(bytes.data() + i, length);
        } else {
            AppendReplacement(out);
        }
        i += length;
    }
}

}  // namespace vesk::detail
