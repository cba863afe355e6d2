// DumpElementList on trees built in memory: the line of one element, and the
// order in which a tree's lines come out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dump/dump_element_list.h"
#include "tests/named_case.h"
#include "tests/tree_text.h"
#include "vesk/dicom/element.h"
#include "vesk/dicom/tag.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using vesk::test::Dump;

// Adds an element to the list headed by `list` and returns its node.
CElement* Add(CElement* list, std::uint16_t group, std::uint16_t element, VRCode vr, const Bytes& value)
{
    // The function returns a value, so a failed creation can be recorded but cannot end the test
    // from here.
    EXPECT_TRUE(
        list->CreateElement(group, element, value.data(), static_cast<std::int32_t>(value.size()), vr).IsSuccess());
    // The node is looked up by tag because its place depends on its group, not on the order of the
    // calls. The list keeps ownership of it.
    return list->SearchElement(group, element);
}
// Takes the bytes without the terminating zero of a literal, so "AB" has length 2. A zero byte
// counts when the string was built with an explicit length, as in the "1.2\0" of four bytes.
CElement* Add(CElement* list, std::uint16_t group, std::uint16_t element, VRCode vr, const std::string& text)
{
    return Add(list, group, element, vr, Bytes(text.begin(), text.end()));
}
// An element of undefined (or any other negative) length, with no bytes.
CElement* AddNoValue(CElement* list, std::uint16_t group, std::uint16_t element, VRCode vr, std::int32_t length)
{
    // There are no bytes to pass, so the data pointer is null; the negative length is stored as it
    // is and later printed as a signed number.
    EXPECT_TRUE(list->CreateElement(group, element, nullptr, length, vr).IsSuccess());
    return list->SearchElement(group, element);
}

// Appends an empty item to `e` and returns its head node.
CElement* AddItem(CElement* e)
{
    // The present count is the index just past the last item, which makes the insertion an append.
    // It is also the new item's index afterwards, used for the lookup below.
    const int index = e->GetSequenceCount();
    EXPECT_TRUE(e->InsertSequence(index).IsSuccess());
    return e->zGetSequence(index);
}

// The values wrap at 256: starting from f8, index 7 is ff and index 8 is 00. The eight bytes that
// get printed therefore all have their top bit set.
Bytes Counting(std::size_t n, std::uint8_t first)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// One element and the single line it must give. A negative `length` is passed on as it stands;
// otherwise it is not used and the size of `value` decides, so the two have to agree for the row
// to read correctly.
struct LineCase {
    const char* name;
    std::uint16_t group;
    std::uint16_t element;
    VRCode vr;
    std::int32_t length;  // negative: no bytes, else the size of `value`
    Bytes value;
    const char* line;
};

// Lets GoogleTest show a failing parameter by its name instead of by its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class DumpLine : public testing::TestWithParam<LineCase> {};

TEST_P(DumpLine, PrintsTagVRLengthAndFirstBytes)
{
    const LineCase& c = GetParam();
    auto root = CElement::NewList();
    // The sign picks the helper: a negative length goes in without bytes, so -1 and INT_MIN reach
    // the line as they are, while other rows supply real bytes.
    if (c.length < 0)
        AddNoValue(root.get(), c.group, c.element, c.vr, c.length);
    else
        Add(root.get(), c.group, c.element, c.vr, c.value);
    EXPECT_EQ(Dump(root.get()), c.line);
}

// The count of 20 keeps the padding NUL after the 19 characters. It lies beyond the eight printed
// bytes and shows in the length alone.
const std::string kTransferSyntax("1.2.840.10008.1.2.1\0", 20);

INSTANTIATE_TEST_SUITE_P(
    Elements, DumpLine,
    testing::Values(
        LineCase{"Uid20", 0x0002, 0x0010, VRCode::UI, 20, Bytes(kTransferSyntax.begin(), kTransferSyntax.end()),
                 "(0002,0010) [UI]       20 31 2e 32 2e 38 34 30 2e \n"},
        LineCase{"Length0", 0x0010, 0x0010, VRCode::PN, 0, {}, "(0010,0010) [PN]        0 \n"},
        LineCase{"Undefined", 0x0008, 0x1140, VRCode::SQ, -1, {}, "(0008,1140) [SQ]       -1 \n"},
        LineCase{"Length3", 0x0008, 0x103e, VRCode::LO, 3, {'a', 'b', 'c'}, "(0008,103e) [LO]        3 61 62 63 \n"},
        LineCase{"Length8",
                 0x0028,
                 0x0030,
                 VRCode::DS,
                 8,
                 {'0', '.', '5', '\\', '0', '.', '5', ' '},
                 "(0028,0030) [DS]        8 30 2e 35 5c 30 2e 35 20 \n"},
        LineCase{"Length100HighBytes", 0x7fe0, 0x0010, VRCode::OW, 100, Counting(100, 0xf8),
                 "(7fe0,0010) [OW]      100 f8 f9 fa fb fc fd fe ff \n"},
        LineCase{"FirstVR", 0x0008, 0x0054, VRCode::AE, 2, {'A', 'E'}, "(0008,0054) [AE]        2 41 45 \n"},
        LineCase{"LastVR", 0x0040, 0xa160, VRCode::UT, 1, {'u'}, "(0040,a160) [UT]        1 75 \n"},
        LineCase{"VR0", 0x0009, 0x1001, VRCode::UN, 1, {0x80}, "(0009,1001) [UN]        1 80 \n"},
        LineCase{"VR26", 0x0009, 0x1002, VRCode::Unrecognized, 1, {0x01}, "(0009,1002) [UN]        1 01 \n"},
        LineCase{"VRBelowTable", 0xffff, 0xabcd, static_cast<VRCode>(-1), 0, {}, "(ffff,abcd) [UN]        0 \n"},
        LineCase{"VRAboveTable", 0x0001, 0x0001, static_cast<VRCode>(27), 0, {}, "(0001,0001) [UN]        0 \n"}),
    vesk::test::CaseName());

// A new list still has its head and end node, so this shows that neither of them produces a line.
TEST(DumpElementListTest, EmptyListPrintsNothing)
{
    auto root = CElement::NewList();
    EXPECT_EQ(Dump(root.get()), "");
}

TEST(DumpElementListTest, ItemsFollowTheirElementDepthFirstWithoutLinesOfTheirOwn)
{
    auto root = CElement::NewList();
    Add(root.get(), 0x0008, 0x0016, VRCode::UI, std::string("1.2\0", 4));
    CElement* sequence = AddNoValue(root.get(), 0x0008, 0x1140, VRCode::SQ, -1);
    CElement* first = AddItem(sequence);
    Add(first, 0x0008, 0x1150, VRCode::UI, "1.3");
    CElement* nested = AddNoValue(first, 0x0040, 0xa170, VRCode::SQ, -1);
    Add(AddItem(nested), 0x0008, 0x0100, VRCode::SH, "X1");
    // Added after the nested sequence has got its item, in the same list. Its line has to wait
    // until the nested item's "X1" line is out, because the items of an element are finished
    // before the walk takes the next element.
    Add(first, 0x0040, 0xa180, VRCode::US, Bytes{0x01, 0x00});
    AddItem(sequence);  // empty
    Add(AddItem(sequence), 0x0008, 0x1155, VRCode::UI, "1.4");
    Add(root.get(), 0x0010, 0x0010, VRCode::PN, "AB");

    EXPECT_EQ(Dump(root.get()),
              "(0008,0016) [UI]        4 31 2e 32 00 \n"
              "(0008,1140) [SQ]       -1 \n"
              "(0008,1150) [UI]        3 31 2e 33 \n"
              "(0040,a170) [SQ]       -1 \n"
              "(0008,0100) [SH]        2 58 31 \n"
              "(0040,a180) [US]        2 01 00 \n"
              "(0008,1155) [UI]        3 31 2e 34 \n"
              "(0010,0010) [PN]        2 41 42 \n");
}

TEST(DumpElementListTest, ElementWithValueAndItemsPrintsBoth)
{
    // A sequence of defined length keeps its encoded content and has items;
    // encapsulated pixel data has an item holding its last fragment.
    auto root = CElement::NewList();
    // The eight bytes are the encoded header of one empty item: tag fffe,e000 and length 0. The
    // value prints as bytes, and the item added below stands for the same content but adds no
    // line.
    CElement* sequence = Add(root.get(), 0x0008, 0x1140, VRCode::SQ, Bytes{0xfe, 0xff, 0x00, 0xe0, 0, 0, 0, 0});
    AddItem(sequence);
    CElement* pixels = AddNoValue(root.get(), 0x7fe0, 0x0010, VRCode::OB, -1);
    CElement* fragments = AddItem(pixels);
    Add(fragments, 0xfffe, 0xe000, VRCode::UN, Bytes{0xaa, 0xbb, 0xcc});
    // The empty byte vector makes an element of length 0, so the delimiter prints its tag and a 0
    // with no bytes after it.
    Add(fragments, 0xfffe, 0xe0dd, VRCode::UN, Bytes{});

    EXPECT_EQ(Dump(root.get()),
              "(0008,1140) [SQ]        8 fe ff 00 e0 00 00 00 00 \n"
              "(7fe0,0010) [OB]       -1 \n"
              "(fffe,e000) [UN]        3 aa bb cc \n"
              "(fffe,e0dd) [UN]        0 \n");
}

TEST(DumpElementListTest, WalkStartsAtTheGivenNodeAndStaysInItsList)
{
    auto root = CElement::NewList();
    Add(root.get(), 0x0008, 0x0016, VRCode::UI, "1");
    CElement* sequence = AddNoValue(root.get(), 0x0008, 0x1140, VRCode::SQ, -1);
    CElement* item = AddItem(sequence);
    Add(item, 0x0008, 0x1150, VRCode::UI, "2");
    Add(root.get(), 0x0010, 0x0010, VRCode::PN, "3");

    // Starting at the sequence leaves out 0008,0016, which comes before it, but takes in its item
    // and then the elements that follow it in the list.
    EXPECT_EQ(Dump(sequence),
              "(0008,1140) [SQ]       -1 \n"
              "(0008,1150) [UI]        1 32 \n"
              "(0010,0010) [PN]        1 33 \n");
    // From an item's head the walk ends with that item's own list. It does not climb back to the
    // root, where 0010,0010 would come next.
    EXPECT_EQ(Dump(item), "(0008,1150) [UI]        1 32 \n");
}

}  // namespace
