#include "vesk/dicom/detail/code_tables.h"

#include <iconv.h>

#include <cstddef>
#include <cstring>
#include <memory>

namespace vesk::detail {
namespace {

constexpr TableChar kReplacement{3, {'\xEF', '\xBF', '\xBD'}};

TableChar CharOf(char32_t code)
{
    if (code == 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    if (code < 0x80) return {1, {static_cast<char>(code)}};
    if (code < 0x800) return {2, {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))}};
    return {3,
            {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
             static_cast<char>(0x80 | (code & 0x3F))}};
}

// Decodes one character at a time, to fill a table.
class CharDecoder {
public:
    explicit CharDecoder(const char* charset) : cd_(iconv_open("UTF-32LE", charset)) {}
    ~CharDecoder()
    {
        if (cd_ != None()) iconv_close(cd_);
    }
    CharDecoder(const CharDecoder&) = delete;
    CharDecoder& operator=(const CharDecoder&) = delete;

    // The code point of `size` bytes (3 at most) that make exactly one
    // character; 0 when they make none, an incomplete one, or several.
    char32_t Decode(const unsigned char* bytes, std::size_t size)
    {
        if (cd_ == None()) return 0;
        char in[3];
        std::memcpy(in, bytes, size);
        unsigned char out[8];
        char* in_at = in;
        std::size_t in_left = size;
        char* out_at = reinterpret_cast<char*>(out);
        std::size_t out_left = sizeof out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0 ||
            out_left != sizeof out - 4) {
            return 0;
        }
        return char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
    }

private:
    static iconv_t None() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

ByteTable Latin1Table()
{
    ByteTable table;
    for (char32_t b = 0x80; b < 0x100; ++b) table.upper[b - 0x80] = CharOf(b);
    return table;
}

// With `c1_controls`, a byte 0x80 to 0x9F that iconv has no character for is
// the C1 control of the same number, as in ISO 8859 (glibc's TIS-620 leaves
// them out, Python's has them).
ByteTable BuildByteTable(const char* charset, bool c1_controls)
{
    ByteTable table;
    CharDecoder decoder(charset);
    for (unsigned b = 0x80; b < 0x100; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        char32_t code = decoder.Decode(&byte, 1);
        if (code == 0 && c1_controls && b < 0xA0) code = b;
        table.upper[b - 0x80] = CharOf(code);
    }
    return table;
}

// From the EUC form of the set: `prefix` (none when 0), then the pair with
// the high bits set.
std::unique_ptr<PairTable> BuildPairTable(const char* charset, unsigned char prefix)
{
    auto table = std::make_unique<PairTable>();
    CharDecoder decoder(charset);
    for (unsigned row = 0; row < 94; ++row) {
        for (unsigned column = 0; column < 94; ++column) {
            const unsigned char bytes[3] = {prefix, static_cast<unsigned char>(0xA1 + row),
                                            static_cast<unsigned char>(0xA1 + column)};
            const char32_t code = prefix ? decoder.Decode(bytes, 3) : decoder.Decode(bytes + 1, 2);
            table->chars[row * 94 + column] = CharOf(code);
        }
    }
    return table;
}

std::unique_ptr<PairTable> JisX0212Table()
{
    auto table = BuildPairTable("EUC-JP", 0x8F);
    // 0x2237, TILDE: glibc gives U+FF5E, Python's codec and Unicode's
    // JIS0212.TXT U+007E.
    table->chars[(0x22 - 0x21) * 94 + (0x37 - 0x21)] = CharOf(0x7E);
    return table;
}

}  // namespace

const ByteTable* ByteTableOf(Repertoire set)
{
    switch (set) {
    case Repertoire::Ascii:
    case Repertoire::Latin1: {
        static const ByteTable table = Latin1Table();
        return &table;
    }
    case Repertoire::Latin2: {
        static const ByteTable table = BuildByteTable("ISO-8859-2", true);
        return &table;
    }
    case Repertoire::Latin3: {
        static const ByteTable table = BuildByteTable("ISO-8859-3", true);
        return &table;
    }
    case Repertoire::Latin4: {
        static const ByteTable table = BuildByteTable("ISO-8859-4", true);
        return &table;
    }
    case Repertoire::Cyrillic: {
        static const ByteTable table = BuildByteTable("ISO-8859-5", true);
        return &table;
    }
    case Repertoire::Arabic: {
        static const ByteTable table = BuildByteTable("ISO-8859-6", true);
        return &table;
    }
    case Repertoire::Greek: {
        static const ByteTable table = BuildByteTable("ISO-8859-7", true);
        return &table;
    }
    case Repertoire::Hebrew: {
        static const ByteTable table = BuildByteTable("ISO-8859-8", true);
        return &table;
    }
    case Repertoire::Latin5: {
        static const ByteTable table = BuildByteTable("ISO-8859-9", true);
        return &table;
    }
    case Repertoire::Thai: {
        static const ByteTable table = BuildByteTable("TIS-620", true);
        return &table;
    }
    case Repertoire::Katakana: {
        // Shift_JIS's single bytes are those of JIS X 0201; its lead bytes
        // alone are no character.
        static const ByteTable table = BuildByteTable("SHIFT_JIS", false);
        return &table;
    }
    case Repertoire::JisX0208:
    case Repertoire::JisX0212:
    case Repertoire::KsX1001:
    case Repertoire::Gb2312:
    case Repertoire::Utf8:
    case Repertoire::Gb18030:
    case Repertoire::Gbk: break;
    }
    return nullptr;
}

const PairTable* PairTableOf(Repertoire set)
{
    switch (set) {
    case Repertoire::JisX0208: {
        static const std::unique_ptr<PairTable> table = BuildPairTable("EUC-JP", 0);
        return table.get();
    }
    case Repertoire::JisX0212: {
        static const std::unique_ptr<PairTable> table = JisX0212Table();
        return table.get();
    }
    case Repertoire::KsX1001: {
        static const std::unique_ptr<PairTable> table = BuildPairTable("EUC-KR", 0);
        return table.get();
    }
    case Repertoire::Gb2312: {
        static const std::unique_ptr<PairTable> table = BuildPairTable("GB2312", 0);
        return table.get();
    }
    case Repertoire::Ascii:
    case Repertoire::Latin1:
    case Repertoire::Latin2:
    case Repertoire::Latin3:
    case Repertoire::Latin4:
    case Repertoire::Cyrillic:
    case Repertoire::Arabic:
    case Repertoire::Greek:
    case Repertoire::Hebrew:
    case Repertoire::Latin5:
    case Repertoire::Thai:
    case Repertoire::Katakana:
    case Repertoire::Utf8:
    case Repertoire::Gb18030:
    case Repertoire::Gbk: break;
    }
    return nullptr;
}

const ByteTable& EmptyUpperHalf()
{
    static const ByteTable table = [] {
        ByteTable t;
        t.upper.fill(kReplacement);
        return t;
    }();
    return table;
}

}  // namespace vesk::detail
