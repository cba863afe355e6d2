// CTag, the raw record of a tag reader, and the VR code conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/probe.h"
#include "vesk/dicom/tag.h"

namespace {

void ExpectConstructedState(const CTag& tag)
{
    EXPECT_EQ(tag.GetKind(), TagKind::NoTag);
    EXPECT_EQ(tag.GetGroup(), 0);
    EXPECT_EQ(tag.GetElement(), 0);
    EXPECT_EQ(tag.GetVR(), VRCode::UN);
    EXPECT_EQ(tag.GetLength(), 0);
    EXPECT_EQ(tag.GetDeclaredLength(), 0);
    EXPECT_EQ(vesk::detail::TagProbe::HeaderOffset(tag), 0);
    EXPECT_EQ(tag.GetValueOffset(), 0);
    EXPECT_NE(tag.GetValue(), nullptr);
}

TEST(TagTest, KindNumbers)
{
    EXPECT_EQ(static_cast<std::int32_t>(TagKind::Preamble), 0);
    EXPECT_EQ(static_cast<std::int32_t>(TagKind::Prefix), 1);
    EXPECT_EQ(static_cast<std::int32_t>(TagKind::Element), 2);
    EXPECT_EQ(static_cast<std::int32_t>(TagKind::Broken), 3);
    EXPECT_EQ(static_cast<std::int32_t>(TagKind::NoTag), 4);
}

TEST(TagTest, ConstructedAndResetRecordsAreEmpty)
{
    CTag tag;
    ExpectConstructedState(tag);

    const std::uint8_t bytes[] = {1, 2, 3};
    tag.SetKind(TagKind::Broken);
    tag.SetGroup(0xFFFE);
    tag.SetElement(0xE0DD);
    tag.SetVR(VRCode::SQ);
    tag.SetValue(bytes, 3);
    tag.SetDeclaredLength(70000);
    tag.SetHeaderOffset(132);
    tag.SetValueOffset(140);
    // Each setter lands in its own field, 16-bit numbers without sign.
    EXPECT_EQ(tag.GetKind(), TagKind::Broken);
    EXPECT_EQ(tag.GetGroup(), 0xFFFE);
    EXPECT_EQ(tag.GetElement(), 0xE0DD);
    EXPECT_TRUE(tag.Is(0xFFFE, 0xE0DD));
    EXPECT_FALSE(tag.Is(0xE0DD, 0xFFFE));
    EXPECT_EQ(tag.GetVR(), VRCode::SQ);
    EXPECT_EQ(tag.GetLength(), 3);
    EXPECT_EQ(tag.GetDeclaredLength(), 70000);
    EXPECT_EQ(vesk::detail::TagProbe::HeaderOffset(tag), 132);
    EXPECT_EQ(tag.GetValueOffset(), 140);

    tag.Reset();
    ExpectConstructedState(tag);
    EXPECT_TRUE(tag.TakeValue().empty());
}

struct SetValueCase {
    int n;
    std::vector<std::uint8_t> expected;
};

void PrintTo(const SetValueCase& c, std::ostream* os)
{
    *os << "n = " << c.n;
}

class TagSetValueTest : public ::testing::TestWithParam<SetValueCase> {};

// The record holds exactly max(n, 0) bytes, with no terminator added, and
// keeps n itself as the length.
TEST_P(TagSetValueTest, HoldsExactlyTheCopiedBytes)
{
    const std::uint8_t source[] = {0x41, 0x00, 0xFF, 0x7F, 0x80, 0x99, 0x99};
    const SetValueCase& c = GetParam();
    CTag tag;
    tag.SetValue(source, 7);  // something to replace
    tag.SetValue(source, c.n);
    EXPECT_EQ(tag.GetLength(), c.n);
    ASSERT_NE(tag.GetValue(), nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(tag.GetValue(), tag.GetValue() + c.expected.size()), c.expected);
    const vesk::ByteBuffer taken = tag.TakeValue();
    EXPECT_EQ(std::vector<std::uint8_t>(taken.begin(), taken.end()), c.expected);
    EXPECT_EQ(tag.GetLength(), c.n);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TagSetValueTest,
                         ::testing::Values(SetValueCase{0, {}}, SetValueCase{-1, {}}, SetValueCase{INT_MIN, {}},
                                           SetValueCase{-2, {}}, SetValueCase{1, {0x41}},
                                           SetValueCase{5, {0x41, 0x00, 0xFF, 0x7F, 0x80}}));

TEST(TagTest, SetValueCopiesTheCallersBytes)
{
    std::uint8_t source[] = {1, 2, 3, 4};
    CTag tag;
    tag.SetValue(source, 4);
    source[0] = 9;
    EXPECT_EQ(tag.GetValue()[0], 1);
    EXPECT_EQ(tag.GetValue()[3], 4);
}

TEST(TagTest, SetValueTakesBufferWithoutCopying)
{
    // Longer than the bytes a buffer keeps inside itself, so it has a block
    // of its own that must change hands, not be copied.
    vesk::ByteBuffer bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    const std::uint8_t* storage = bytes.data();
    CTag tag;
    tag.SetValue(std::move(bytes), 64);
    EXPECT_EQ(tag.GetLength(), 64);
    EXPECT_EQ(tag.GetValue(), storage);
    EXPECT_EQ(tag.GetValue()[5], 0xA5);

    tag.SetValue(vesk::ByteBuffer(), -1);
    EXPECT_EQ(tag.GetLength(), -1);
    EXPECT_NE(tag.GetValue(), nullptr);
    EXPECT_TRUE(tag.TakeValue().empty());
}

struct VRRow {
    VRCode enumerator;
    std::int32_t code;
    const char* text;
    bool long_length;
};

void PrintTo(const VRRow& row, std::ostream* os)
{
    *os << row.text;
}

class VRTableTest : public ::testing::TestWithParam<VRRow> {};

// Enumerator number, text in both directions and length form of each code.
TEST_P(VRTableTest, CodeTextAndLengthForm)
{
    const VRRow& row = GetParam();
    EXPECT_EQ(static_cast<std::int32_t>(row.enumerator), row.code);
    EXPECT_EQ(VRToText(static_cast<VRCode>(row.code)), row.text);
    EXPECT_EQ(VRFromText(row.text), row.enumerator);
    EXPECT_EQ(VRFromText(VRToText(row.enumerator).c_str()), row.enumerator);
    EXPECT_EQ(vesk::HasLongLength(row.enumerator), row.long_length);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, VRTableTest,
                         ::testing::Values(VRRow{VRCode::UN, 0, "UN", true}, VRRow{VRCode::AE, 1, "AE", false},
                                           VRRow{VRCode::AS, 2, "AS", false}, VRRow{VRCode::AT, 3, "AT", false},
                                           VRRow{VRCode::CS, 4, "CS", false}, VRRow{VRCode::DA, 5, "DA", false},
                                           VRRow{VRCode::DS, 6, "DS", false}, VRRow{VRCode::DT, 7, "DT", false},
                                           VRRow{VRCode::FL, 8, "FL", false}, VRRow{VRCode::FD, 9, "FD", false},
                                           VRRow{VRCode::IS, 10, "IS", false}, VRRow{VRCode::LO, 11, "LO", false},
                                           VRRow{VRCode::LT, 12, "LT", false}, VRRow{VRCode::OB, 13, "OB", true},
                                           VRRow{VRCode::OW, 14, "OW", true}, VRRow{VRCode::PN, 15, "PN", false},
                                           VRRow{VRCode::SH, 16, "SH", false}, VRRow{VRCode::SL, 17, "SL", false},
                                           VRRow{VRCode::SQ, 18, "SQ", true}, VRRow{VRCode::SS, 19, "SS", false},
                                           VRRow{VRCode::ST, 20, "ST", false}, VRRow{VRCode::TM, 21, "TM", false},
                                           VRRow{VRCode::UI, 22, "UI", false}, VRRow{VRCode::UL, 23, "UL", false},
                                           VRRow{VRCode::US, 24, "US", false}, VRRow{VRCode::UT, 25, "UT", true}),
                         [](const ::testing::TestParamInfo<VRRow>& test_case) {
                             return std::string(test_case.param.text);
                         });

TEST(VRTest, UnrecognizedHasCode26AndShortLength)
{
    EXPECT_EQ(static_cast<std::int32_t>(VRCode::Unrecognized), 26);
    EXPECT_FALSE(vesk::HasLongLength(VRCode::Unrecognized));
    EXPECT_FALSE(vesk::HasLongLength(static_cast<VRCode>(-1)));
}

// Exactly two bytes are compared, case-sensitively and untrimmed.
TEST(VRTest, FromTextComparesTwoBytesExactly)
{
    struct Case {
        std::string bytes;
        VRCode code;
    };
    const Case cases[] = {
        {std::string("sq"), VRCode::Unrecognized},      {std::string("Sq"), VRCode::Unrecognized},
        {std::string("\0\0", 2), VRCode::Unrecognized}, {std::string("U\0", 2), VRCode::Unrecognized},
        {std::string(" UN"), VRCode::Unrecognized},     {std::string("NU"), VRCode::Unrecognized},
        {std::string("QS"), VRCode::Unrecognized},      {std::string("XX"), VRCode::Unrecognized},
        {std::string("\x83S"), VRCode::Unrecognized},   {std::string("SQX"), VRCode::SQ},
        {std::string("UT\0", 3), VRCode::UT},           {std::string("OW "), VRCode::OW},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VRFromText(c.bytes.c_str()), c.code) << '"' << c.bytes << '"';
    }
}

TEST(VRTest, ToTextGivesUNOutsideOneToTwentyFive)
{
    for (int code : {0, 26, 27, -1, 100, INT_MIN, INT_MAX}) {
        EXPECT_EQ(VRToText(static_cast<VRCode>(code)), "UN") << code;
    }
}

TEST(TagTest, ItemAndDelimiterTags)
{
    EXPECT_TRUE(vesk::IsItemOrDelimiter(0xFFFE, 0xE000));
    EXPECT_TRUE(vesk::IsItemOrDelimiter(0xFFFE, 0xE00D));
    EXPECT_TRUE(vesk::IsItemOrDelimiter(0xFFFE, 0xE0DD));
    EXPECT_FALSE(vesk::IsItemOrDelimiter(0xFFFE, 0xE001));
    EXPECT_FALSE(vesk::IsItemOrDelimiter(0xFFFF, 0xE000));
    EXPECT_FALSE(vesk::IsItemOrDelimiter(0xE000, 0xFFFE));
    EXPECT_FALSE(vesk::IsItemOrDelimiter(0x7FE0, 0x0010));
}

}  // namespace
