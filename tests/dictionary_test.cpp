// The data dictionary: lookups, and the consistency of its 650-row table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "vesk/dicom/dictionary.h"
#include "vesk/dicom/tag.h"

namespace {

struct Expected {
    std::int32_t group;
    std::int32_t element;
    VRCode vr;
    const char* name;
};

std::string Hex4(std::uint32_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

std::string NameOfRow(const DictionaryEntry& row)
{
    return std::string(row.name, strnlen(row.name, sizeof row.name));
}

// The first row of the constant table whose numbers, widened without sign,
// equal the arguments.
const DictionaryEntry* ScanTable(std::int32_t group, std::int32_t element)
{
    for (const DictionaryEntry& row : dictionary_table) {
        if (static_cast<std::int64_t>(row.group) == group && static_cast<std::int64_t>(row.element) == element)
            return &row;
    }
    return nullptr;
}

void ExpectLookup(const Expected& e)
{
    std::string name = "previous content that is longer than any name in the table";
    const VRCode vr = GetDictionary().Lookup(e.group, e.element, name);
    EXPECT_EQ(vr, e.vr) << "(" << Hex4(e.group) << "," << Hex4(e.element) << ")";
    EXPECT_EQ(name, e.name) << "(" << Hex4(e.group) << "," << Hex4(e.element) << ")";
}

TEST(DictionaryTest, KnownTags)
{
    const Expected cases[] = {
        {0x7FE0, 0x0010, VRCode::OB, "Pixel Data"},
        {0x0002, 0x0010, VRCode::UI, "Transfer Syntax UID"},
        {0x0028, 0x0010, VRCode::US, "Rows"},
        {0xFFFE, 0xE000, VRCode::UN, "Item"},
        {0xFFFE, 0xE00D, VRCode::UN, "Item Delimitation Item"},
        {0xFFFE, 0xE0DD, VRCode::UN, "Sequence Delimitation Item"},
        {0x0018, 0x1030, VRCode::LO, "Protocol Name"},
        {0x0018, 0x1130, VRCode::DS, "Table Height"},
        {0x0018, 0x1150, VRCode::IS, "Exposure Time"},
        {0x0018, 0x1151, VRCode::IS, "X-ray Tube Current"},
        {0x0018, 0x1251, VRCode::SH, "Transmitting Coil"},
        {0x0018, 0x6028, VRCode::FD, "Reference Pixel Physical Value X"},
        {0x0032, 0x1030, VRCode::LO, "Reason  for Study"},
        {0x6000, 0x3000, VRCode::OW, "Overlay Data"},
        {0x0000, 0x0000, VRCode::UL, "Group 0000 Length"},
    };
    for (const Expected& e : cases) ExpectLookup(e);
}

TEST(DictionaryTest, MissesGiveUnknownTag)
{
    const Expected cases[] = {
        {0x0009, 0x0010, VRCode::UN, "Unknown Tag"},  // private group
        {0x0040, 0x0001, VRCode::UN, "Unknown Tag"},  // group not in the table
        {0x0040, 0x0000, VRCode::UN, "Unknown Tag"},
        {0x6002, 0x3000, VRCode::UN, "Unknown Tag"},  // later instance of a repeating group
        {0x5002, 0x3000, VRCode::UN, "Unknown Tag"},
        {0x0008, 0x0011, VRCode::UN, "Unknown Tag"},  // known group, unknown element
        {0xFFFE, 0x0000, VRCode::UN, "Unknown Tag"},  // the one group without a length row
        {0xFFFF, 0xFFFF, VRCode::UN, "Unknown Tag"},
        {0x0010, 0x0008, VRCode::UN, "Unknown Tag"},  // numbers of (0008,0010) swapped
        // Arguments outside 0..65535 whose low 16 bits name a row.
        {0x10008, 0x0010, VRCode::UN, "Unknown Tag"},
        {0x0008, 0x10010, VRCode::UN, "Unknown Tag"},
        {0x7FE0 + 0x10000, 0x0010 + 0x10000, VRCode::UN, "Unknown Tag"},
        {-2, 0xE000, VRCode::UN, "Unknown Tag"},                                      // low bits FFFE
        {0xFFFE, static_cast<std::int32_t>(0xFFFFE000u), VRCode::UN, "Unknown Tag"},  // low bits E000
        {-1, -1, VRCode::UN, "Unknown Tag"},
        {static_cast<std::int32_t>(0x80000008u), 0x0010, VRCode::UN, "Unknown Tag"},
    };
    for (const Expected& e : cases) ExpectLookup(e);
}

TEST(DictionaryTest, NameIsReplacedNotAppended)
{
    std::string name = "Study Instance UID and more";
    EXPECT_EQ(GetDictionary().Lookup(0x0028, 0x0010, name), VRCode::US);
    EXPECT_EQ(name, "Rows");
    EXPECT_EQ(GetDictionary().Lookup(0x0009, 0x0010, name), VRCode::UN);
    EXPECT_EQ(name, "Unknown Tag");
    EXPECT_EQ(GetDictionary().Lookup(0x0018, 0x1318, name), VRCode::DS);
    EXPECT_EQ(name, "dB/dt");
}

// Lookup answers as a plain scan of the constant table does, for every row
// and for tags around them.
TEST(DictionaryTest, LookupAgreesWithScanOfTable)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> probes;
    for (const DictionaryEntry& row : dictionary_table) {
        const std::int32_t g = row.group, e = row.element;
        probes.insert(probes.end(), {{g, e},
                                     {g, e + 1},
                                     {g, e - 1},
                                     {g + 1, e},
                                     {g - 1, e},
                                     {g + 0x10000, e},
                                     {g, e + 0x10000},
                                     {g - 0x10000, e},
                                     {g, e - 0x10000},
                                     {e, g}});
    }
    int hits = 0;
    for (const auto& [group, element] : probes) {
        const DictionaryEntry* row = ScanTable(group, element);
        std::string name = "x";
        const VRCode vr = GetDictionary().Lookup(group, element, name);
        if (row) {
            ++hits;
            EXPECT_EQ(vr, row->vr) << group << "," << element;
            EXPECT_EQ(name, NameOfRow(*row)) << group << "," << element;
        } else {
            EXPECT_EQ(vr, VRCode::UN) << group << "," << element;
            EXPECT_EQ(name, "Unknown Tag") << group << "," << element;
        }
    }
    EXPECT_GE(hits, kDictionarySize);
}

// ---------------------------------------------------------------------------
// The constant table itself. These checks look for transcription faults:
// dropped, duplicated or misplaced rows, wrong VR codes, damaged names.

TEST(DictionaryTableTest, RowLayoutAndCount)
{
    EXPECT_EQ(kDictionarySize, 650);
    EXPECT_EQ(sizeof(dictionary_table) / sizeof(dictionary_table[0]), 650u);
    EXPECT_EQ(sizeof(DictionaryEntry), 264u);
    EXPECT_EQ(sizeof(DictionaryEntry::name), 256u);
}

TEST(DictionaryTableTest, TagsAscendAndAreUnique)
{
    for (int i = 1; i < kDictionarySize; ++i) {
        const DictionaryEntry& a = dictionary_table[i - 1];
        const DictionaryEntry& b = dictionary_table[i];
        EXPECT_TRUE(a.group < b.group || (a.group == b.group && a.element < b.element))
            << "row " << i << ": (" << Hex4(a.group) << "," << Hex4(a.element) << ") then (" << Hex4(b.group) << ","
            << Hex4(b.element) << ")";
    }
}

struct GroupSums {
    int rows;
    std::uint32_t elements;    // sum of the element numbers
    std::uint32_t vrs;         // sum of the VR codes
    std::uint32_t name_bytes;  // sum of all name bytes
    bool operator==(const GroupSums& o) const
    {
        return rows == o.rows && elements == o.elements && vrs == o.vrs && name_bytes == o.name_bytes;
    }
};

std::ostream& operator<<(std::ostream& os, const GroupSums& s)
{
    return os << "{rows " << s.rows << ", elements 0x" << std::hex << s.elements << std::dec << ", vrs " << s.vrs
              << ", name bytes " << s.name_bytes << "}";
}

// Per-group sums over the rows of the reference listing of the dictionary: a
// dropped or added row, a wrong element number, VR or a changed character in
// a name shows up in the sums of its group.
TEST(DictionaryTableTest, GroupSums)
{
    const std::map<std::uint16_t, GroupSums> expected = {
        {0x0000, {34, 0x1B735, 600, 65276}}, {0x0002, {10, 0x253, 176, 23466}},
        {0x0004, {17, 0x1359A, 290, 44582}}, {0x0008, {81, 0x3E1BB, 1099, 150635}},
        {0x0010, {34, 0x29522, 414, 62258}}, {0x0018, {184, 0x1A146E, 2055, 341624}},
        {0x0020, {50, 0x32B4D, 632, 99357}}, {0x0028, {51, 0x26E32, 904, 99086}},
        {0x0032, {26, 0x15499, 303, 52689}}, {0x0038, {22, 0x4E46, 278, 44423}},
        {0x0088, {3, 0x270, 61, 5898}},      {0x2000, {8, 0x650, 84, 12950}},
        {0x2010, {16, 0x17D0, 197, 30060}},  {0x2020, {8, 0x4F1, 129, 18184}},
        {0x2030, {3, 0x30, 58, 4416}},       {0x2040, {9, 0x801, 103, 20259}},
        {0x2100, {7, 0x650, 76, 11351}},     {0x2110, {4, 0x60, 51, 5812}},
        {0x4000, {3, 0x4010, 51, 4892}},     {0x4008, {28, 0x5EEF, 400, 67581}},
        {0x5000, {23, 0x13847, 457, 35517}}, {0x6000, {24, 0x13B4A, 452, 36195}},
        {0x7FE0, {2, 0x10, 36, 2365}},       {0xFFFE, {3, 0x2A0EA, 0, 5051}},
    };
    std::map<std::uint16_t, GroupSums> counted;
    for (const DictionaryEntry& row : dictionary_table) {
        GroupSums& sums = counted[row.group];
        ++sums.rows;
        sums.elements += row.element;
        sums.vrs += static_cast<std::uint32_t>(row.vr);
        for (const char* c = row.name; *c; ++c) sums.name_bytes += static_cast<unsigned char>(*c);
    }
    for (const auto& [group, sums] : expected) {
        const auto found = counted.find(group);
        if (found == counted.end()) {
            ADD_FAILURE() << "group " << Hex4(group) << " has no rows";
            continue;
        }
        EXPECT_EQ(found->second, sums) << "group " << Hex4(group);
    }
    for (const auto& [group, sums] : counted) {
        EXPECT_TRUE(expected.count(group)) << "unexpected group " << Hex4(group) << " " << sums;
    }
}

TEST(DictionaryTableTest, NamesAreShortPrintableAndZeroFilled)
{
    for (const DictionaryEntry& row : dictionary_table) {
        const std::string where = "(" + Hex4(row.group) + "," + Hex4(row.element) + ")";
        const std::size_t length = strnlen(row.name, sizeof row.name);
        EXPECT_GE(length, 1u) << where;
        EXPECT_LE(length, 53u) << where;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(row.name[i]);
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << where << " byte " << i;
        }
        EXPECT_NE(row.name[0], ' ') << where;
        EXPECT_NE(row.name[length - 1], ' ') << where;
        for (std::size_t i = length; i < sizeof row.name; ++i) {
            if (row.name[i] != 0) {
                ADD_FAILURE() << where << " byte " << i << " after the terminator is not zero";
                break;
            }
        }
    }
}

TEST(DictionaryTableTest, VRCodesInUse)
{
    std::set<std::uint32_t> used;
    for (const DictionaryEntry& row : dictionary_table) {
        used.insert(static_cast<std::uint32_t>(row.vr));
        // UN only for the item and delimitation tags, and they are all UN.
        EXPECT_EQ(row.vr == VRCode::UN, row.group == 0xFFFE) << Hex4(row.group) << "," << Hex4(row.element);
    }
    std::set<std::uint32_t> expected;
    for (std::uint32_t code = 0; code <= 25; ++code) {
        const auto vr = static_cast<VRCode>(code);
        if (vr != VRCode::DT && vr != VRCode::FL && vr != VRCode::UT) expected.insert(code);
    }
    EXPECT_EQ(used, expected);
}

TEST(DictionaryTableTest, EveryGroupButFFFEOpensWithItsLengthRow)
{
    std::set<std::uint16_t> groups;
    for (const DictionaryEntry& row : dictionary_table) groups.insert(row.group);
    for (std::uint16_t group : groups) {
        const DictionaryEntry* row = ScanTable(group, 0x0000);
        if (group == 0xFFFE) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr) << Hex4(group);
        EXPECT_EQ(row->vr, VRCode::UL) << Hex4(group);
        const std::string expected = "Group " + Hex4(group) + (group == 0x4000 ? " Length (RET)" : " Length");
        EXPECT_EQ(NameOfRow(*row), expected);
    }
    // Element 0000 is always a group length, and no other row claims to be one.
    for (const DictionaryEntry& row : dictionary_table) {
        const std::string name = NameOfRow(row);
        const bool says_length = name.rfind("Group ", 0) == 0 && name.find(" Length") != std::string::npos;
        const bool length_to_end = row.element == 0x0001 && (row.group == 0x0000 || row.group == 0x0008);
        EXPECT_EQ(says_length, row.element == 0x0000 || length_to_end) << name;
    }
}

// Rows whose spelling, blanks or VR is unusual, as the names have always been
// spelt; a "correction" of any of them is a fault.
TEST(DictionaryTableTest, SpotRows)
{
    const Expected rows[] = {
        {0x0000, 0x0001, VRCode::UL, "Group 0000 Length to End (RET)"},
        {0x0008, 0x0001, VRCode::UL, "Group 0008 Length to End (RET)"},
        {0x4000, 0x0000, VRCode::UL, "Group 4000 Length (RET)"},
        {0x0000, 0x0120, VRCode::US, "Message Id being Responded to"},
        {0x0000, 0x0901, VRCode::AT, "Offending Element"},
        {0x0002, 0x0001, VRCode::OB, "File Meta Information Version"},
        {0x0004, 0x1200, VRCode::UL, "Root Directory Entity's First Directory Record Offset"},
        {0x0004, 0x1212, VRCode::US, "File-set Consistence Flag"},
        {0x0008, 0x0058, VRCode::AE, "Failed SOP Instance UID List"},
        {0x0008, 0x103E, VRCode::LO, "Series Description"},
        {0x0008, 0x212A, VRCode::IS, "Number of Views in Stage"},
        {0x0010, 0x1010, VRCode::AS, "Patient's Age"},
        {0x0018, 0x0086, VRCode::IS, "Echo Numbers(s)"},
        {0x0018, 0x1020, VRCode::LO, "Software Versions(s)"},
        {0x0018, 0x1149, VRCode::IS, "Field of View Dimensions(s)"},
        {0x0018, 0x1180, VRCode::SH, "Collimator/grid Name"},
        {0x0018, 0x1318, VRCode::DS, "dB/dt"},
        {0x0018, 0x6020, VRCode::SL, "Reference Pixel X0"},
        {0x0018, 0x6036, VRCode::FD, "Sterring Angle"},
        {0x0018, 0x6044, VRCode::US, "Pixel Component Organization"},
        {0x0018, 0x6046, VRCode::UL, "Pixel Component Organization"},
        {0x0018, 0x6054, VRCode::FD, "Table of Y Break Points"},
        {0x0020, 0x3100, VRCode::SH, "Source Image ID (RET)s"},
        {0x0020, 0x5002, VRCode::SH, "Original Image Identification Nomenclature (RET)"},
        {0x0028, 0x3004, VRCode::LO, "Madality LUT Type"},
        {0x0032, 0x1030, VRCode::LO, "Reason  for Study"},
        {0x0038, 0x0010, VRCode::LO, "Admissin ID"},
        {0x0038, 0x001A, VRCode::DA, "Scheduled Admissin Date"},
        {0x0038, 0x001B, VRCode::TM, "Scheduled Adission Time"},
        {0x0088, 0x0140, VRCode::UI, "Storage Media File-set UID"},
        {0x2040, 0x0011, VRCode::US, "Refenced Overlay Plane Groups"},
        {0x2040, 0x0090, VRCode::CS, "overlay Mode"},
        {0x2110, 0x0030, VRCode::ST, "Printer Name"},
        {0x4000, 0x0010, VRCode::SH, "Arbitray (RET)"},
        {0x4008, 0x0108, VRCode::DA, "Interpretation Transcription Time"},
        {0x4008, 0x0109, VRCode::TM, "Interpretation Transcription Time"},
        {0x4008, 0x4000, VRCode::SH, "Group 4008 Comments"},
        {0x5000, 0x200C, VRCode::OB, "Audio Sample Data"},
        {0x6000, 0x0050, VRCode::SS, "Origin"},
        {0x6000, 0x1100, VRCode::US, "Overlay Descriptor - Gray"},
    };
    for (const Expected& e : rows) {
        const DictionaryEntry* row = ScanTable(e.group, e.element);
        ASSERT_NE(row, nullptr) << "(" << Hex4(e.group) << "," << Hex4(e.element) << ")";
        EXPECT_EQ(row->vr, e.vr) << e.name;
        EXPECT_EQ(NameOfRow(*row), e.name);
        ExpectLookup(e);
    }
}

}  // namespace
