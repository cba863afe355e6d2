#include "dump/dump_element_list.h"

#include <algorithm>
#include <string>

#include "dicom/tag.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

char* PutHex4(char* p, unsigned value)
{
    for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(value >> shift) & 0xF];
    return p;
}

// The length as "%8d" prints it: right-aligned in eight places, wider when
// it needs more.
char* PutLength(char* p, std::int32_t value)
{
    char digits[12];
    int n = 0;
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[n++] = '-';
    for (int pad = 8 - n; pad > 0; --pad) *p++ = ' ';
    while (n) *p++ = digits[--n];
    return p;
}

// One line: "(%04x,%04x) [%s] %8d " and up to eight "%02x " bytes, formatted
// by hand since printf's parsing would be most of a dump's time. Only the
// bytes printed are read, so a value still in the file stays there; when the
// file no longer holds them nothing is printed.
CResult DumpElement(const CElement& e, std::FILE* out)
{
    std::uint8_t value[8];
    const auto shown = static_cast<std::size_t>(std::clamp(e.GetLength(), 0, 8));
    CResult result = e.CopyValue(0, value, shown);
    if (result.IsError()) return result;

    char line[80];
    char* p = line;
    *p++ = '(';
    p = PutHex4(p, e.GetGroup());
    *p++ = ',';
    p = PutHex4(p, e.GetElement());
    *p++ = ')';
    *p++ = ' ';
    *p++ = '[';
    const std::string vr = VRToText(e.GetVR());
    *p++ = vr[0];
    *p++ = vr[1];
    *p++ = ']';
    *p++ = ' ';
    p = PutLength(p, e.GetLength());
    *p++ = ' ';
    for (std::size_t i = 0; i < shown; ++i) {
        *p++ = kHex[value[i] >> 4];
        *p++ = kHex[value[i] & 0xF];
        *p++ = ' ';
    }
    *p++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(p - line), out);
    return result;
}

}  // namespace

CResult DumpElementList(const CElement* node, std::FILE* out)
{
    CResult result;
    for (; node; node = node->GetNext()) {
        if (node->GetKind() == HeadNode) continue;
        if (node->GetKind() == EndNode) break;
        result = DumpElement(*node, out);
        // The builder bounds the nesting depth, so this recursion is bounded.
        for (int i = 0; result.IsSuccess() && i < node->GetSequenceCount(); ++i)
            result = DumpElementList(node->zGetSequence(i), out);
        if (result.IsError()) break;
    }
    return result;
}
