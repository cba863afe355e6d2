// The character sets that DICOM names, and their code tables: what each byte
// (single-byte sets) or pair of bytes (94x94 sets) stands for, in UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vesk::detail {

enum class Repertoire : std::uint8_t {
    Ascii,     // ISO-IR 6
    Latin1,    // ISO-IR 100
    Latin2,    // ISO-IR 101
    Latin3,    // ISO-IR 109
    Latin4,    // ISO-IR 110
    Cyrillic,  // ISO-IR 144
    Arabic,    // ISO-IR 127
    Greek,     // ISO-IR 126
    Hebrew,    // ISO-IR 138
    Latin5,    // ISO-IR 148
    Thai,      // ISO-IR 166
    Katakana,  // ISO-IR 13, with the romaji of ISO-IR 14
    JisX0208,  // ISO-IR 87
    JisX0212,  // ISO-IR 159
    KsX1001,   // ISO-IR 149
    Gb2312,    // ISO-IR 58
    Utf8,      // ISO-IR 192
    Gb18030,
    Gbk,
};

// One character as UTF-8. Every character of the tables' sets is in the
// Basic Multilingual Plane, so three bytes hold it.
struct TableChar {
    std::uint8_t size;
    char bytes[3];
};

inline void AppendChar(std::string& out, const TableChar& c)
{
    out.append(c.bytes, c.size);
}

// The characters of bytes 0x80 to 0xFF; the lower half is ASCII in every set.
struct ByteTable {
    std::array<TableChar, 128> upper;
};

// The characters of a 94x94 set, by row and column from 0 (bytes 0x21 to
// 0x7E, or 0xA1 to 0xFE when the set is in G1).
struct PairTable {
    std::array<TableChar, 94 * 94> chars;
    const TableChar& At(unsigned row, unsigned column) const { return chars[row * 94 + column]; }
};

// The table of a single-byte set (Ascii: the default repertoire, whose
// upper half is read as ISO 8859-1); null for the others.
const ByteTable* ByteTableOf(Repertoire set);
// The table of a 94x94 set; null for the others.
const PairTable* PairTableOf(Repertoire set);
// An upper half that holds no character: each byte is U+FFFD.
const ByteTable& EmptyUpperHalf();

// The tables are built on first use, once per process (through glibc's
// iconv, where iconv has no module for a set its bytes are U+FFFD), and
// never change after that: any thread may read them.

}  // namespace vesk::detail
