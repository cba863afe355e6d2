// The decoding of text values by Specific Character Set (0008,0005), against
// pydicom 2.3's decoding of the same bytes (computed with Debian's
// python3-pydicom), and against Python's own codecs where pydicom reads the
// bytes otherwise than the standard.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/named_case.h"
#include "vesk/dicom/character_set.h"

namespace {

using namespace std::literals;
using vesk::CCharacterSet;
using vesk::TextKind;

struct DecodeCase : vesk::test::NamedCase {
    const char* charset;  // (0008,0005) as stored
    TextKind kind;
    std::string_view bytes;
    const char* expected;
};

class CharacterSetDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CharacterSetDecodeTest, DecodesAsTheReference)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(CCharacterSet::FromValue(c.charset).Decode(c.bytes, c.kind), c.expected);
}

// One case of each set without code extensions; the expected texts are
// pydicom's decoding. Most bytes are those of pydicom's charset test files.
INSTANTIATE_TEST_SUITE_P(
    Repertoires, CharacterSetDecodeTest,
    ::testing::Values(
        DecodeCase{"Latin1", "ISO_IR 100", TextKind::PersonName, "\xc4neas^R\xfc\x64iger"sv, "Äneas^Rüdiger"},
        DecodeCase{"Latin2", "ISO_IR 101", TextKind::PersonName, "Wa\xb3\xeasa"sv, "Wałęsa"},
        DecodeCase{"Latin3", "ISO_IR 109", TextKind::PersonName, "anta\xfdnomo"sv, "antaŭnomo"},
        DecodeCase{"Latin4", "ISO_IR 110", TextKind::PersonName, "v\xe0rds"sv, "vārds"},
        DecodeCase{"Cyrillic", "ISO_IR 144", TextKind::PersonName, "\xbb\xee\xda\x63\x65\xdc\xd1yp\xd3"sv,
                   "Люкceмбypг"},
        DecodeCase{"Arabic", "ISO_IR 127", TextKind::PersonName, "\xe2\xc8\xc7\xe6\xea^\xe4\xe6\xd2\xc7\xd1"sv,
                   "قباني^لنزار"},
        DecodeCase{"Greek", "ISO_IR 126", TextKind::PersonName, "\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2"sv, "Διονυσιος"},
        DecodeCase{"Hebrew", "ISO_IR 138", TextKind::PersonName, "\xf9\xf8\xe5\xef^\xe3\xe1\xe5\xf8\xe4"sv,
                   "שרון^דבורה"},
        DecodeCase{"Latin5", "ISO_IR 148", TextKind::PersonName, "\xc7\x61vu\xfeo\xf0lu"sv, "Çavuşoğlu"},
        DecodeCase{"Thai", "ISO_IR 166", TextKind::PersonName, "\xb9\xd2\xc1\xca\xa1\xd8\xc5"sv, "นามสกุล"},
        DecodeCase{"ThaiC1Controls", "ISO_IR 166", TextKind::Single, "\xa1\x80\x9f"sv, "ก\u0080\u009F"},
        DecodeCase{"Katakana", "ISO_IR 13", TextKind::PersonName, "\xd4\xcf\xc0\xde^\xc0\xdb\xb3"sv, "ﾔﾏﾀﾞ^ﾀﾛｳ"},
        DecodeCase{"KatakanaRomajiAsAscii", "ISO_IR 13", TextKind::Single, "\xb1\\~"sv, "ｱ\\~"},
        DecodeCase{"Utf8", "ISO_IR 192", TextKind::PersonName, "Wang^XiaoDong=\xe7\x8e\x8b^\xe5\xb0\x8f\xe6\x9d\xb1"sv,
                   "Wang^XiaoDong=王^小東"},
        DecodeCase{"Gb18030", "GB18030", TextKind::PersonName, "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab"sv,
                   "Wang^XiaoDong=王^小东"},
        DecodeCase{"Gb18030FourBytes", "GB18030", TextKind::Single, "\x81\x30\x81\x30\x95\x32\x82\x36"sv, "\u0080𠀀"},
        DecodeCase{"Gbk", "GBK", TextKind::PersonName, "Wang^XiaoDong=\xcd\xf5^\xd0\xa1\xb6\xab"sv,
                   "Wang^XiaoDong=王^小东"},
        DecodeCase{"DefaultLatin1", "", TextKind::Values, "Buc^J\xe9r\xf4me"sv, "Buc^Jérôme"}),
    vesk::test::CaseName());

// The code extensions, with escape sequences inside the component groups of
// names: pydicom's decoding, but for ISO 2022 IR 58, where pydicom keeps the
// escape sequences in its text: there Python's gb2312 codec of the bytes
// without them.
INSTANTIATE_TEST_SUITE_P(
    CodeExtensions, CharacterSetDecodeTest,
    ::testing::Values(
        DecodeCase{"Ir13", "ISO 2022 IR 13", TextKind::PersonName, "\x1b)I\xd4\xcf\xc0\xde^\x1b)I\xc0\xdb\xb3"sv,
                   "ﾔﾏﾀﾞ^ﾀﾛｳ"},
        DecodeCase{"Ir100", "ISO 2022 IR 100", TextKind::PersonName, "\x1b-ABuc^\x1b-AJ\xe9r\xf4me"sv, "Buc^Jérôme"},
        DecodeCase{"Ir101", "ISO 2022 IR 101", TextKind::PersonName, "\x1b-BWa\xb3\xeasa"sv, "Wałęsa"},
        DecodeCase{"Ir109", "ISO 2022 IR 109", TextKind::PersonName, "\x1b-Canta\xfdnomo"sv, "antaŭnomo"},
        DecodeCase{"Ir110", "ISO 2022 IR 110", TextKind::PersonName, "\x1b-Dv\xe0rds"sv, "vārds"},
        DecodeCase{"Ir127", "ISO 2022 IR 127", TextKind::PersonName,
                   "\x1b-G\xe2\xc8\xc7\xe6\xea^\x1b-G\xe4\xe6\xd2\xc7\xd1"sv, "قباني^لنزار"},
        DecodeCase{"Ir126", "ISO 2022 IR 126", TextKind::PersonName, "\x1b-F\xc4\xe9\xef\xed\xf5\xf3\xe9\xef\xf2"sv,
                   "Διονυσιος"},
        DecodeCase{"Ir138", "ISO 2022 IR 138", TextKind::PersonName,
                   "\x1b-H\xf9\xf8\xe5\xef^\x1b-H\xe3\xe1\xe5\xf8\xe4"sv, "שרון^דבורה"},
        DecodeCase{"Ir144", "ISO 2022 IR 144", TextKind::PersonName, "\x1b-L\xbb\xee\xda\x63\x65\xdc\xd1yp\xd3"sv,
                   "Люкceмбypг"},
        DecodeCase{"Ir148", "ISO 2022 IR 148", TextKind::PersonName, "\x1b-M\xc7\x61vu\xfeo\xf0lu"sv, "Çavuşoğlu"},
        DecodeCase{"Ir166", "ISO 2022 IR 166", TextKind::PersonName, "\x1b-T\xb9\xd2\xc1\xca\xa1\xd8\xc5"sv, "นามสกุล"},
        DecodeCase{"Ir6Ir87", "ISO 2022 IR 6\\ISO 2022 IR 87", TextKind::PersonName,
                   "\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B"sv, "やまだ^たろう"},
        DecodeCase{"AnnexHIr87", "\\ISO 2022 IR 87", TextKind::PersonName,
                   "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B"sv,
                   "Yamada^Tarou=山田^太郎=やまだ^たろう"},
        DecodeCase{
            "AnnexHIr13Ir87", "ISO 2022 IR 13\\ISO 2022 IR 87", TextKind::PersonName,
            "\xd4\xcf\xc0\xde^\xc0\xdb\xb3=\x1b$B;3ED\x1b(J^\x1b$BB@O:\x1b(J=\x1b$B$d$^$@\x1b(J^\x1b$B$?$m$&\x1b(J"sv,
            "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
        DecodeCase{"Ir87Ir159", "ISO 2022 IR 6\\ISO 2022 IR 87\\ISO 2022 IR 159", TextKind::PersonName,
                   "Mori^Ogai=\x1b$B?9\x1b(B^\x1b$(Dl?\x1b$B30\x1b(B=\x1b$B$b$j\x1b(B^\x1b$B$*$&$,$$\x1b(B"sv,
                   "Mori^Ogai=森^鷗外=もり^おうがい"},
        DecodeCase{"Ir13Ir87Ir159", "ISO 2022 IR 13\\ISO 2022 IR 87\\ISO 2022 IR 159", TextKind::Values,
                   "\x1b$B$\"\x1b(Ja\x1b)I\xb1\x1b$B%\"\x1b$(DmN\x1b(J"sv, "あaｱア齩"},
        DecodeCase{"Ir159Tilde", "\\ISO 2022 IR 159", TextKind::Values, "\x1b$(D\"7\x1b(B"sv, "~"},
        DecodeCase{"AnnexIIr149", "\\ISO 2022 IR 149", TextKind::PersonName,
                   "Hong^Gildong=\x1b$)C\xfb\xf3^\x1b$)C\xd1\xce\xd4\xd7=\x1b$)C\xc8\xab^\x1b$)C\xb1\xe6\xb5\xbf"sv,
                   "Hong^Gildong=洪^吉洞=홍^길동"},
        DecodeCase{"Ir149Text", "\\ISO 2022 IR 149", TextKind::Single, "\x1b$)C\xb1\xe8\xc8\xf1\xc1\xdf\x1b(B"sv,
                   "김희중"},
        DecodeCase{"AnnexKIr58", "\\ISO 2022 IR 58", TextKind::PersonName,
                   "Zhang^XiaoDong=\x1b$)A\xd5\xc5^\x1b$)A\xd0\xa1\xb6\xab"sv, "Zhang^XiaoDong=张^小东"}),
    vesk::test::CaseName());

// The first set is active again after each value, component, control
// character; pydicom's decoding.
INSTANTIATE_TEST_SUITE_P(
    Delimiters, CharacterSetDecodeTest,
    ::testing::Values(DecodeCase{"ValuesReturnToFirstSet", "\\ISO 2022 IR 149", TextKind::Values,
                                 "\x1b$)C\xb1\xe8\\\xb1\xe8"sv, "김\\±è"},
                      DecodeCase{"ValuesReturnToFirstSetG1", "ISO 2022 IR 100\\ISO 2022 IR 144", TextKind::Values,
                                 "\x1b-L\xbb\xee\\\xbb\xee"sv, "Лю\\»î"},
                      DecodeCase{"TextBackslashIsNoDelimiter", "ISO 2022 IR 100\\ISO 2022 IR 144", TextKind::Single,
                                 "\x1b-L\xbb\xee\\\xbb\xee\r\n\xbb\xee"sv, "Лю\\Лю\r\n»î"},
                      DecodeCase{"NameComponentReturnsToFirstSet", "ISO 2022 IR 100\\ISO 2022 IR 144",
                                 TextKind::PersonName, "\x1b-L\xbb\xee^\xbb\xee"sv, "Лю^»î"},
                      DecodeCase{"JapaneseValues", "\\ISO 2022 IR 87", TextKind::PersonName,
                                 "\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B\\\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B"sv,
                                 "やまだ^たろう\\やまだ^たろう"}),
    vesk::test::CaseName());

// Defined, misspelt, unknown and padded terms, and iconv's names; pydicom's
// decoding (that of a value read from a file, whose padding pydicom drops).
INSTANTIATE_TEST_SUITE_P(
    Terms, CharacterSetDecodeTest,
    ::testing::Values(
        DecodeCase{"UnknownIsDefault", "ISO_IR 999", TextKind::Values, "\xbb\xee"sv, "»î"},
        DecodeCase{"UnknownNameIsDefault", "NO-SUCH-SET", TextKind::Values, "\xbb\xee"sv, "»î"},
        DecodeCase{"SpaceForUnderscore", "ISO IR 144", TextKind::Values, "\xbb\xee"sv, "Лю"},
        DecodeCase{"HyphenForUnderscore", "ISO-IR 144", TextKind::Values, "\xbb\xee"sv, "Лю"},
        DecodeCase{"LowerCase", "iso_ir 144", TextKind::Values, "\xbb\xee"sv, "Лю"},
        DecodeCase{"CorrectedButUnknown", "ISO IR 999", TextKind::Values, "\xbb\xee"sv, "»î"},
        DecodeCase{"HyphenIn2022", "ISO 2022-IR 87", TextKind::Values, "\x1b$B;3ED\x1b(B"sv, "山田"},
        DecodeCase{"Underscores2022", "ISO_2022_IR_87", TextKind::Values, "\x1b$B;3ED\x1b(B"sv, "山田"},
        DecodeCase{"IconvName", "KOI8-U", TextKind::Values, "\xe9\xf7\xc1\xce"sv, "ИВан"},
        DecodeCase{"NoIconvSuffix", "KOI8-U//TRANSLIT", TextKind::Values, "\xe9\xf7\xc1\xce"sv, "é÷ÁÎ"},
        DecodeCase{"StandAloneIgnoresOthers", "ISO_IR 192\\ISO 2022 IR 87", TextKind::Values, "\xe7\x8e\x8b\x1b$B;3"sv,
                   "王\x1b$B;3"},
        DecodeCase{"StandAloneNotAnExtension", "ISO 2022 IR 100\\ISO_IR 192", TextKind::Values, "\xc3\xa9"sv, "Ã©"},
        DecodeCase{"UndeclaredEscapeIsText", "ISO 2022 IR 100", TextKind::Values, "\x1b$BI=\x1b(B"sv, "\x1b$BI="},
        DecodeCase{
            "PaddedTerms", "ISO 2022 IR 13\\ISO 2022 IR 87 ", TextKind::PersonName,
            "\xd4\xcf\xc0\xde^\xc0\xdb\xb3=\x1b$B;3ED\x1b(J^\x1b$BB@O:\x1b(J=\x1b$B$d$^$@\x1b(J^\x1b$B$?$m$&\x1b(J"sv,
            "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
        // Spaces around each term are padding too, which pydicom keeps but
        // around the whole value.
        DecodeCase{"SpacesAroundEachTerm", " ISO 2022 IR 100 \\ ISO 2022 IR 144 ", TextKind::Values, "\x1b-L\xbb\xee"sv,
                   "Лю"}),
    vesk::test::CaseName());

// Bytes that are no character: pydicom's decoding (Python's errors='replace').
INSTANTIATE_TEST_SUITE_P(
    InvalidBytes, CharacterSetDecodeTest,
    ::testing::Values(
        DecodeCase{"Latin3Undefined", "ISO_IR 109", TextKind::Values, "a\xa5\x62"sv, "a\uFFFDb"},
        DecodeCase{"Utf8Truncated", "ISO_IR 192", TextKind::Values, "\xe7\xae\x41\xe2\x82"sv, "\uFFFDA\uFFFD"},
        DecodeCase{"Utf8Overlong", "ISO_IR 192", TextKind::Values, "\xc0\xaf\x41\xe0\x80\xaf"sv,
                   "\uFFFD\uFFFDA\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"Utf8Surrogate", "ISO_IR 192", TextKind::Values, "\xed\xa0\x80\x41"sv, "\uFFFD\uFFFD\uFFFDA"},
        DecodeCase{"Utf8AboveUnicode", "ISO_IR 192", TextKind::Values, "\xf4\x90\x80\x80\xf5\x41"sv,
                   "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},
        DecodeCase{"Utf8LoneContinuation", "ISO_IR 192", TextKind::Values, "\x80\xbf\x41\xf0\x9f\x98\x80"sv,
                   "\uFFFD\uFFFDA😀"},
        DecodeCase{"Gb18030Invalid", "GB18030", TextKind::Values, "\x80\x41\xff"sv, "\uFFFDA\uFFFD"}),
    vesk::test::CaseName());

// Delimiter bytes inside two-byte characters, which pydicom splits at before
// decoding: the expected texts are Python's codecs of the whole value.
INSTANTIATE_TEST_SUITE_P(
    TwoByteCharacters, CharacterSetDecodeTest,
    ::testing::Values(
        // Python's iso2022_jp codec
        DecodeCase{"JisByteIsNoComponentDelimiter", "\\ISO 2022 IR 87", TextKind::PersonName,
                   "\x1b$BI=\x1b(B^\x1b$B;3\x1b(B"sv, "表^山"},
        // Python's iso2022_jp codec
        DecodeCase{"JisLeadIsNoComponentDelimiter", "\\ISO 2022 IR 87", TextKind::PersonName, "\x1b$B^*\x1b(B"sv, "洽"},
        // Python's iso2022_jp codec
        DecodeCase{"JisLeadIsNoValueDelimiter", "\\ISO 2022 IR 87", TextKind::Values, "\x1b$B\\!\x1b(B"sv, "棔"},
        // Python's iso2022_jp codec
        DecodeCase{"JisByteIsNoValueDelimiter", "\\ISO 2022 IR 87", TextKind::Values, "\x1b$B0\\\x1b(B\\A"sv, "移\\A"},
        // Python's gbk codec
        DecodeCase{"GbkTrailIsNoValueDelimiter", "GBK", TextKind::Values, "\x81\\\\A"sv, "乗\\A"},
        // Python's gb18030 codec
        DecodeCase{"Gb18030TrailIsNoValueDelimiter", "GB18030", TextKind::Values, "\x81\\\\A"sv, "乗\\A"}),
    vesk::test::CaseName());

// A byte that is no character of the set in use is one U+FFFD, and the bytes
// after it are read on in that set. pydicom (but for JisFirstHasNoG1) decodes
// the whole rest of such a value by the first set instead, escape sequence
// included: the expected texts follow from the rule.
INSTANTIATE_TEST_SUITE_P(
    IncompleteCharacters, CharacterSetDecodeTest,
    ::testing::Values(
        DecodeCase{"JisLoneByte", "\\ISO 2022 IR 87", TextKind::Single, "\x1b$B;3E\x1b(BA"sv, "山\uFFFDA"},
        DecodeCase{"JisLoneDelimiterByte", "\\ISO 2022 IR 87", TextKind::Values, "\x1b$B;3\\ A"sv, "山\\ A"},
        DecodeCase{"KsX1001LoneLead", "\\ISO 2022 IR 149", TextKind::Values, "\x1b$)C\xb1\xe8\xb1"sv, "김\uFFFD"},
        DecodeCase{"KsX1001BadTrail", "\\ISO 2022 IR 149", TextKind::Values, "\x1b$)C\xb1\x41\xb1\xe8"sv, "\uFFFDA김"},
        DecodeCase{"JisFirstHasNoG1", "ISO 2022 IR 87", TextKind::Values, "\x1b$B;3\xb1"sv, "山\uFFFD"},
        // ISO-IR 13 is JIS X 0201 alone: pydicom reads 0x81B1 as one
        // Shift_JIS character.
        DecodeCase{"KatakanaLeadByte", "ISO_IR 13", TextKind::Values, "\x81\xb1"sv, "\uFFFDｱ"}),
    vesk::test::CaseName());

TEST(CharacterSetTest, IsDefaultWhenNothingKnownIsNamed)
{
    for (const char* value :
         {"", " ", "ISO_IR 6", "ISO 2022 IR 6", "\\", "ISO_IR 999", "NO-SUCH-SET", "ISO IR 999", "\\ISO_IR 192"}) {
        EXPECT_TRUE(CCharacterSet::FromValue(value).IsDefault()) << value;
    }
    for (const char* value : {"ISO_IR 100", "\\ISO 2022 IR 87", "ISO 2022 IR 6\\ISO 2022 IR 149", "ISO_IR 192",
                              "GB18030", "KOI8-U", "ISO IR 144"}) {
        EXPECT_FALSE(CCharacterSet::FromValue(value).IsDefault()) << value;
    }
    EXPECT_TRUE(CCharacterSet().IsDefault());
}

// The default repertoire as constructed and as named reads bytes above 0x7F
// as ISO 8859-1, as pydicom does.
TEST(CharacterSetTest, DefaultReadsLatin1)
{
    EXPECT_EQ(CCharacterSet().Decode("Buc^J\xe9r\xf4me\\\x80"sv, TextKind::PersonName), "Buc^Jérôme\\\u0080");
    EXPECT_EQ(CCharacterSet::FromValue("ISO_IR 6").Decode("\xff"sv, TextKind::Values), "ÿ");
}

// ASCII, delimiters and control characters among it, is itself in every set
// whose bytes below 0x80 are ASCII.
TEST(CharacterSetTest, AsciiIsItselfInEverySet)
{
    const std::string ascii = "Yamada^Tarou=\\A B\r\n\t~\x7f";
    for (const char* value : {"", "ISO_IR 100", "ISO_IR 13", "ISO_IR 192", "GB18030", "GBK", "\\ISO 2022 IR 87",
                              "ISO 2022 IR 13\\ISO 2022 IR 87\\ISO 2022 IR 159", "\\ISO 2022 IR 149",
                              "\\ISO 2022 IR 58", "ISO 2022 IR 100\\ISO 2022 IR 144"}) {
        const CCharacterSet set = CCharacterSet::FromValue(value);
        for (TextKind kind : {TextKind::Values, TextKind::Single, TextKind::PersonName}) {
            EXPECT_EQ(set.Decode(ascii, kind), ascii) << value;
        }
    }
}

TEST(CharacterSetTest, AppendKeepsWhatWasThere)
{
    const CCharacterSet set = CCharacterSet::FromValue("\\ISO 2022 IR 87");
    std::string out = "before:";
    set.Append(out, "\x1b$B;3\x1b(B"sv, TextKind::Values);
    set.Append(out, ""sv, TextKind::Values);
    set.Append(out, "ED"sv, TextKind::Values);
    EXPECT_EQ(out, "before:山ED");
}

TEST(CharacterSetTest, EmptyValueIsEmptyText)
{
    for (const char* value : {"", "ISO_IR 192", "GB18030", "KOI8-U", "\\ISO 2022 IR 87"}) {
        EXPECT_EQ(CCharacterSet::FromValue(value).Decode(""sv, TextKind::PersonName), "") << value;
    }
}

// Copies share what the terms named; a moved-to set reads as the original.
TEST(CharacterSetTest, CopiesDecodeAlike)
{
    const std::string_view name = "\xd4\xcf\xc0\xde=\x1b$B;3ED\x1b(J"sv;
    const CCharacterSet original = CCharacterSet::FromValue("ISO 2022 IR 13\\ISO 2022 IR 87");
    CCharacterSet copy;
    copy = original;
    const CCharacterSet moved(std::move(copy));
    const CCharacterSet copied(original);
    for (const CCharacterSet* set : {&original, &moved, &copied}) {
        EXPECT_EQ(set->Decode(name, TextKind::PersonName), "ﾔﾏﾀﾞ=山田");
    }
}

// A value inside a larger buffer ends where its view ends: in an
// escape sequence, a two-byte character, a UTF-8 or GB18030 sequence.
TEST(CharacterSetTest, ReadsNothingPastTheValue)
{
    struct Cut {
        const char* charset;
        std::string_view buffer;
        std::size_t size;
        const char* expected;
    };
    const Cut cuts[] = {
        {"\\ISO 2022 IR 87", "AB\x1b$B;3"sv, 4, "AB\x1b$"}, {"\\ISO 2022 IR 159", "\x1b$(Dl?"sv, 3, "\x1b$("},
        {"\\ISO 2022 IR 87", "\x1b$B;3"sv, 4, "\uFFFD"},    {"\\ISO 2022 IR 149", "\x1b$)C\xb1\xe8"sv, 5, "\uFFFD"},
        {"ISO_IR 192", "\xe7\x8e\x8b"sv, 2, "\uFFFD"},      {"GB18030", "\x95\x32\x82\x36"sv, 3, "\uFFFD"},
    };
    for (const Cut& cut : cuts) {
        // The view's bytes on the heap, so that a read past them is an error
        // under AddressSanitizer too.
        const std::vector<char> value(cut.buffer.begin(), cut.buffer.begin() + cut.size);
        EXPECT_EQ(CCharacterSet::FromValue(cut.charset).Decode({value.data(), value.size()}, TextKind::Values),
                  cut.expected)
            << cut.charset;
    }
}

// Whatever the bytes, the text is well-formed UTF-8 (which ISO_IR 192 reads
// back unchanged) of at most 3 bytes per byte read.
TEST(CharacterSetTest, AnyBytesGiveBoundedUtf8)
{
    const std::string_view pieces[] = {"\x1b(B", "\x1b$B", "\x1b$(D", "\x1b$)C", "\x1b$)A", "\x1b)I", "\x1b(J",
                                       "\x1b-L", "\x1b",   "\x1b$",   "\\",      "^",       "=",      "\r\n"};
    const CCharacterSet utf8 = CCharacterSet::FromValue("ISO_IR 192");
    std::mt19937 random(2022);
    for (const char* value :
         {"", "ISO_IR 166", "ISO_IR 13", "ISO_IR 192", "GB18030", "GBK", "KOI8-U",
          "ISO 2022 IR 13\\ISO 2022 IR 87\\ISO 2022 IR 159", "\\ISO 2022 IR 149\\ISO 2022 IR 58\\ISO 2022 IR 144"}) {
        const CCharacterSet set = CCharacterSet::FromValue(value);
        for (int round = 0; round < 300; ++round) {
            std::string bytes;
            while (bytes.size() < 40) {
                if (random() % 4 == 0) {
                    bytes += pieces[random() % std::size(pieces)];
                } else {
                    bytes += static_cast<char>(random() % 256);
                }
            }
            for (TextKind kind : {TextKind::Values, TextKind::Single, TextKind::PersonName}) {
                const std::string text = set.Decode(bytes, kind);
                EXPECT_EQ(utf8.Decode(text, TextKind::Single), text) << value;
                EXPECT_LE(text.size(), 3 * bytes.size()) << value;
            }
        }
    }
}

}  // namespace
