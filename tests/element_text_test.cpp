// Element values as text and numbers: each case a small file written in
// memory, read by the parser, and one of its elements read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/named_case.h"
#include "tools/dicom_writer.h"
#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/element_text.h"

namespace {

using vesk::DicomWriter;
using Bytes = DicomWriter::Bytes;

const std::string kExplicitLE("1.2.840.10008.1.2.1\0", 20);
const std::string kExplicitBE("1.2.840.10008.1.2.2\0", 20);

DicomWriter File(bool big_endian = false)
{
    DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", big_endian ? kExplicitBE : kExplicitLE);
    w.SetBigEndian(big_endian);
    return w;
}

// The file's tree, kept with the file it was read from.
class Tree {
public:
    explicit Tree(const DicomWriter& w) : held_(w.bytes().data(), w.bytes().size())
    {
        EXPECT_TRUE(file_.Load(held_.path().c_str()).IsSuccess());
    }
    const CElement& Root() const { return *file_.GetRoot(); }
    const CElement& At(std::uint16_t group, std::uint16_t element) const
    {
        const CElement* e = Root().SearchElement(group, element);
        EXPECT_NE(e, nullptr);
        return e ? *e : Root();
    }

private:
    MemoryFile held_;
    CDicomFile file_;
};

Bytes LittleEndian(std::initializer_list<std::uint64_t> values, std::size_t width)
{
    Bytes bytes;
    for (std::uint64_t v : values) {
        for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return bytes;
}

template <typename T>
Bytes BitsOf(std::initializer_list<T> values)
{
    Bytes bytes;
    for (T v : values) {
        std::uint8_t b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        bytes.insert(bytes.end(), b, b + sizeof v);
    }
    return bytes;
}

struct LineCase {
    const char* name;
    const char* vr;
    Bytes value;
    const char* letters;
    std::size_t multiplicity;
    std::string line;
};

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValueLineOf : public testing::TestWithParam<LineCase> {};

TEST_P(ValueLineOf, ShowsLettersMultiplicityAndLine)
{
    const LineCase& c = GetParam();
    const Tree tree(File().Add(0x0009, 0x1001, c.vr, c.value));
    const CElement& e = tree.At(0x0009, 0x1001);
    EXPECT_STREQ(vesk::VRLetters(e), c.letters);
    EXPECT_EQ(vesk::ValueMultiplicity(e, vesk::CCharacterSet()), c.multiplicity);
    EXPECT_EQ(vesk::ValueLine(e, vesk::CCharacterSet()), c.line);
}

std::string Numbers(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i) s += (i > from ? "\\" : "") + std::to_string(i);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ValueLineOf,
    testing::Values(
        LineCase{"PaddedMultiValue", "CS", Text(" ORIGINAL\\PRIMARY \\AXIAL "), "CS", 3, "ORIGINAL\\PRIMARY\\AXIAL"},
        LineCase{"UidPaddedWithNul", "UI", Text(std::string("1.2.3\0", 6)), "UI", 1, "1.2.3"},
        LineCase{"EmptyValue", "LO", Text("  "), "LO", 0, ""},
        LineCase{"EmptyValuesBetweenBackslashes", "LO", Text("\\\\"), "LO", 3, "\\\\"},
        LineCase{"LeadingBlanksOfTextStay", "LO", Text("  left "), "LO", 1, "  left"},
        LineCase{"BackslashInSingleText", "LT", Text("a\\b\r\nc "), "LT", 1,
                 "a\\b\xE2\x90\x8D\xE2\x90\x8A"
                 "c"},
        LineCase{"PersonNameEmptyGroupsDropped", "PN", Text("Doe^John=="), "PN", 1, "Doe^John"},
        LineCase{"UnsignedShorts", "US", LittleEndian({1, 65535}, 2), "US", 2, "1\\65535"},
        LineCase{"SignedShortsAndPartialNumber", "SS", Bytes{0xFF, 0xFF, 0x00, 0x80, 0x07}, "SS", 2, "-1\\-32768"},
        LineCase{"SignedLong", "SL", LittleEndian({0x80000000u}, 4), "SL", 1, "-2147483648"},
        LineCase{"Floats", "FL", BitsOf<float>({0.1f, -2.5f}), "FL", 2, "0.1\\-2.5"},
        LineCase{"Doubles", "FD", BitsOf<double>({1e-300, 3.0}), "FD", 2, "1e-300\\3"},
        LineCase{"Tags", "AT", LittleEndian({0x0010, 0x0020, 0x7FE0, 0x0010}, 2), "AT", 2, "(0010,0020)\\(7fe0,0010)"},
        LineCase{"LaterUnsignedVeryLong", "UV", LittleEndian({~0ull}, 8), "UV", 1, "18446744073709551615"},
        LineCase{"LaterSignedVeryLong", "SV", LittleEndian({~0ull}, 8), "SV", 1, "-1"},
        LineCase{"LaterFloatArray", "OF", BitsOf<float>({1.5f}), "OF", 1, "1.5"},
        LineCase{"LaterUnlimitedCharacters", "UC", Text("a\\b "), "UC", 2, "a\\b"},
        LineCase{"LaterUri", "UR", Text("http://x/?a\\b "), "UR", 1, "http://x/?a\\b"},
        LineCase{"BytesByLength", "OB", Bytes(10, 1), "OB", 1, "(10 bytes)"},
        LineCase{"UnknownByLength", "UN", Bytes(3, 1), "UN", 1, "(3 bytes)"},
        LineCase{"SixtyFiveNumbersCutAtSixtyFour", "IS", Text(Numbers(1, 65)), "IS", 65,
                 Numbers(1, 64) + "\xE2\x80\xA6"},
        LineCase{"LongTextCutAt256Characters", "LT", Text(std::string(300, 'x')), "LT", 1,
                 std::string(256, 'x') + "\xE2\x80\xA6"},
        LineCase{"MultiByteCharactersCountAsOne", "LT", Text(std::string(300, '\xE9')), "LT", 1,
                 [] {
                     std::string s;
                     for (int i = 0; i < 256; ++i) s += "\xC3\xA9";
                     return s + "\xE2\x80\xA6";
                 }()}),
    vesk::test::CaseName());

TEST(ValueLineTest, PixelDataIsShownByItsLengthWhateverItsVR)
{
    const Tree tree(File().Add(0x7FE0, 0x0010, "OW", LittleEndian({1, 2, 3}, 2)));
    EXPECT_EQ(vesk::ValueLine(tree.At(0x7FE0, 0x0010), vesk::CCharacterSet()), "(6 bytes)");
}

TEST(ValueLineTest, NumbersOfABigEndianDataSet)
{
    DicomWriter w = File(true);
    w.Add(0x0028, 0x0010, "US", Bytes{0x01, 0x02});
    w.Add(0x0018, 0x9999, "FD", Bytes{0x3F, 0xF8, 0, 0, 0, 0, 0, 0});
    const Tree tree(w);
    EXPECT_EQ(vesk::ValueLine(tree.At(0x0028, 0x0010), vesk::CCharacterSet()), "258");
    EXPECT_EQ(vesk::NumberValues(tree.At(0x0018, 0x9999)), std::vector<double>{1.5});
}

TEST(TypedValuesTest, StringsNumbersAndNames)
{
    DicomWriter w = File();
    w.Add(0x0010, 0x0010, "PN", "Yamada^Tarou=\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E\\Doe^J ");
    w.Add(0x0018, 0x0050, "DS", " 1.25\\-3e2 \\x");
    w.Add(0x0020, 0x0013, "IS", "+12\\-7 ");
    w.Add(0x0028, 0x0011, "US", LittleEndian({512}, 2));
    w.Add(0x0008, 0x0008, "CS", "A\\B");
    const Tree tree(w);
    const vesk::CCharacterSet utf8 = vesk::CCharacterSet::FromValue("ISO_IR 192");

    const std::vector<vesk::PersonName> names = vesk::PersonNames(tree.At(0x0010, 0x0010), utf8);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].alphabetic, "Yamada^Tarou");
    EXPECT_EQ(names[0].ideographic, "\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA\xE9\x83\x8E");
    EXPECT_EQ(names[0].phonetic, "");
    EXPECT_EQ(names[1].alphabetic, "Doe^J");

    EXPECT_EQ(vesk::NumberValues(tree.At(0x0018, 0x0050)), (std::vector<double>{1.25, -300.0, 0.0}));
    EXPECT_EQ(vesk::IntegerValues(tree.At(0x0020, 0x0013)), (std::vector<std::int64_t>{12, -7}));
    EXPECT_EQ(vesk::NumberValues(tree.At(0x0028, 0x0011)), std::vector<double>{512.0});
    EXPECT_EQ(vesk::TextValues(tree.At(0x0008, 0x0008), utf8), (std::vector<std::string>{"A", "B"}));
    // Each reading gives only what its kind holds.
    EXPECT_TRUE(vesk::NumberValues(tree.At(0x0008, 0x0008)).empty());
    EXPECT_TRUE(vesk::TextValues(tree.At(0x0028, 0x0011), utf8).empty());
    EXPECT_TRUE(vesk::PersonNames(tree.At(0x0008, 0x0008), utf8).empty());
}

TEST(TagNameTest, DictionaryThenGroupLengthPrivateAndUnknown)
{
    EXPECT_STREQ(vesk::TagName(0x0010, 0x0010), "Patient's Name");
    EXPECT_STREQ(vesk::TagName(0x0008, 0x0000), "Group 0008 Length");
    EXPECT_STREQ(vesk::TagName(0x0011, 0x0000), "Group Length");
    EXPECT_STREQ(vesk::TagName(0x0009, 0x0010), "Private Creator");
    EXPECT_STREQ(vesk::TagName(0x0009, 0x1001), "Private");
    EXPECT_STREQ(vesk::TagName(0x0018, 0x9999), "Unknown Tag");
}

// (0008,0005) of the data set holds in its items, unless an item names its own.
TEST(CharacterSetOfTest, ItemsInheritUnlessTheyNameTheirOwn)
{
    DicomWriter w = File();
    w.Add(0x0008, 0x0005, "CS", "ISO_IR 100");
    w.BeginSequence(0x0008, 0x1140);
    w.BeginItem().Add(0x0010, 0x0010, "PN", "\xE9").EndItem();
    w.BeginItem().Add(0x0008, 0x0005, "CS", "ISO_IR 192").Add(0x0010, 0x0010, "PN", "\xC3\xA9").EndItem();
    w.EndSequence();
    w.Add(0x0010, 0x0010, "PN", "\xE9");
    const Tree tree(w);

    const vesk::CCharacterSet top = vesk::CharacterSetOf(tree.Root(), vesk::CCharacterSet());
    EXPECT_FALSE(top.IsDefault());
    EXPECT_EQ(vesk::ValueLine(tree.At(0x0010, 0x0010), top), "\xC3\xA9");
    const CElement& sequence = tree.At(0x0008, 0x1140);
    ASSERT_EQ(sequence.GetSequenceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CElement& item = *sequence.zGetSequence(i);
        const vesk::CCharacterSet set = vesk::CharacterSetOf(item, top);
        const CElement* name = item.SearchElement(0x0010, 0x0010);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(vesk::ValueLine(*name, set), "\xC3\xA9") << "item " << i;
    }
}

}  // namespace
