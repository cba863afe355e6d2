#include "vesk/dicom/detail/iso2022.h"

#include "vesk/dicom/detail/utf8.h"

namespace vesk::detail {
namespace {

constexpr unsigned char kEsc = 0x1B;

struct Escape {
    std::string_view bytes;
    Repertoire set;
    bool g1;
};

// The escape sequences of the sets that DICOM defines.
constexpr Escape kEscapes[] = {
    {"\x1b(B", Repertoire::Ascii, false},
    // ISO-IR 14, the romaji of JIS X 0201, read as ASCII as Python's
    // shift_jis codec does (0x5C a backslash, 0x7E a tilde).
    {"\x1b(J", Repertoire::Katakana, false},
    {"\x1b)I", Repertoire::Katakana, true},
    {"\x1b-A", Repertoire::Latin1, true},
    {"\x1b-B", Repertoire::Latin2, true},
    {"\x1b-C", Repertoire::Latin3, true},
    {"\x1b-D", Repertoire::Latin4, true},
    {"\x1b-L", Repertoire::Cyrillic, true},
    {"\x1b-G", Repertoire::Arabic, true},
    {"\x1b-F", Repertoire::Greek, true},
    {"\x1b-H", Repertoire::Hebrew, true},
    {"\x1b-M", Repertoire::Latin5, true},
    {"\x1b-T", Repertoire::Thai, true},
    {"\x1b$B", Repertoire::JisX0208, false},
    {"\x1b$(D", Repertoire::JisX0212, false},
    {"\x1b$)C", Repertoire::KsX1001, true},
    {"\x1b$)A", Repertoire::Gb2312, true},
};

bool IsG1PairSet(Repertoire set)
{
    return set == Repertoire::KsX1001 || set == Repertoire::Gb2312;
}

// A byte of a character of a 94x94 set in G0.
bool IsG0PairByte(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E;
}
bool IsG1PairByte(unsigned char c)
{
    return c >= 0xA1 && c <= 0xFE;
}

bool IsDelimiter(unsigned char c, TextKind kind)
{
    switch (kind) {
    case TextKind::Values: return c == '\\';
    case TextKind::PersonName: return c == '\\' || c == '^' || c == '=';
    case TextKind::Single: break;
    }
    return false;
}

}  // namespace

Iso2022Sets::Iso2022Sets(Repertoire first) : first_(first), declared_(Bit(Repertoire::Ascii) | Bit(first))
{
    if (IsG1PairSet(first)) {
        initial_.g1_pairs = PairTableOf(first);
    } else if (const ByteTable* table = ByteTableOf(first)) {
        initial_.g1_bytes = table;
    } else {
        initial_.g1_bytes = &EmptyUpperHalf();
    }
}

void Iso2022Sets::Declare(Repertoire set)
{
    declared_ |= Bit(set);
    if (!PairTableOf(set)) ByteTableOf(set);
}

std::size_t Iso2022Sets::Designate(std::string_view bytes, State& state) const
{
    for (const Escape& escape : kEscapes) {
        if (bytes.substr(0, escape.bytes.size()) != escape.bytes || !(declared_ & Bit(escape.set))) continue;
        if (!escape.g1) {
            state.g0 = PairTableOf(escape.set);
        } else if (IsG1PairSet(escape.set)) {
            state.g1_pairs = PairTableOf(escape.set);
            state.g1_bytes = nullptr;
        } else {
            state.g1_bytes = ByteTableOf(escape.set);
            state.g1_pairs = nullptr;
        }
        return escape.bytes.size();
    }
    return 0;
}

void Iso2022Sets::Append(std::string& out, std::string_view bytes, TextKind kind) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    State state = initial_;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c == kEsc) {
            if (const std::size_t length = Designate(bytes.substr(i), state)) {
                i += length;
                continue;
            }
            // An escape sequence of no declared set is text of the first set,
            // ESC included, as pydicom reads it.
        } else if (c >= 0x80) {
            if (!state.g1_pairs) {
                AppendChar(out, state.g1_bytes->upper[c - 0x80]);
            } else if (IsG1PairByte(c) && i + 1 < n && IsG1PairByte(p[i + 1])) {
                AppendChar(out, state.g1_pairs->At(c - 0xA1, p[i + 1] - 0xA1));
                ++i;
            } else {
                AppendReplacement(out);
            }
            ++i;
            continue;
        } else if (state.g0 && IsG0PairByte(c)) {
            // A delimiter byte inside a character is no delimiter.
            if (i + 1 < n && IsG0PairByte(p[i + 1])) {
                AppendChar(out, state.g0->At(c - 0x21, p[i + 1] - 0x21));
                i += 2;
                continue;
            }
            if (!IsDelimiter(c, kind)) {
                AppendReplacement(out);
                ++i;
                continue;
            }
        }
        // The first set is active again after each delimiter and control
        // character (ESC among them when it starts no known sequence).
        if (c < 0x20 || IsDelimiter(c, kind)) state = initial_;
        out += static_cast<char>(c);
        ++i;
    }
}

}  // namespace vesk::detail
