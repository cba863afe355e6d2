// CPerser and CDicomFile: the element tree built from a file, the report of
// broken records, and loading. Trees are compared as one compact string:
// "(gggg,eeee)VR:length=value" per element node (the value only for non-SQ
// nodes with bytes), items as "[{...}{...}]".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "tests/test_support.h"
#include "tests/tree_text.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/file_tag_reader.h"
#include "vesk/dicom/messages.h"
#include "vesk/dicom/perser.h"
#include "vesk/dicom/tag.h"

namespace {

using vesk::DicomWriter;
using vesk::test::TempDir;
using Bytes = DicomWriter::Bytes;

constexpr std::uint32_t kUndefined = DicomWriter::kUndefined;

using vesk::test::Render;

using vesk::test::BrokenReport;
using vesk::test::LoadBytes;
using vesk::test::Loaded;
using vesk::test::NewFile;
using vesk::test::Str;

// --- Trees of files that parse to the end --------------------------------

struct TreeCase : vesk::test::NamedCase {
    bool explicit_vr;
    std::function<void(DicomWriter&)> write;
    std::string tree;
};

class PerserTree : public testing::TestWithParam<TreeCase> {};

TEST_P(PerserTree, BuildsTheTree)
{
    const TreeCase& c = GetParam();
    DicomWriter w = NewFile(c.explicit_vr);
    c.write(w);
    const Loaded loaded = LoadBytes(w);
    EXPECT_EQ(loaded.result.GetCode(), 0) << loaded.result.GetFirstMessage();
    EXPECT_EQ(loaded.tree, c.tree);
    EXPECT_EQ(loaded.out, "");
}

// Common pieces of the fixtures.
void Name(DicomWriter& w)
{
    w.Add(0x0010, 0x0010, "PN", "Doe^");
}
void TwoUndefinedItems(DicomWriter& w)
{
    w.BeginSequence(0x0008, 0x1140)
        .BeginItem()
        .Add(0x0008, 0x1150, "UI", "11")
        .EndItem()
        .BeginItem()
        .Add(0x0008, 0x1150, "UI", "22")
        .Add(0x0008, 0x1155, "UI", "33")
        .EndItem()
        .EndSequence();
}
void TwoDefinedItemsInDefinedSequence(DicomWriter& w)
{
    w.OpenSequence(0x0008, 0x1140)
        .OpenItem()
        .Add(0x0008, 0x1150, "UI", "11")
        .Close()
        .OpenItem()
        .Add(0x0008, 0x1155, "UI", "22")
        .Close()
        .Close();
}
void DefinedItemsInUndefinedSequence(DicomWriter& w)
{
    w.BeginSequence(0x0008, 0x1140)
        .OpenItem()
        .Add(0x0008, 0x1150, "UI", "11")
        .Add(0x0008, 0x1155, "UI", "22")
        .Close()
        .OpenItem()
        .Add(0x0008, 0x1150, "UI", "33")
        .Close()
        .EndSequence();
}
void Encapsulated(DicomWriter& w)
{
    w.BeginSequence(0x7FE0, 0x0010, "OB").Item({}).Item(Bytes{'f', '1'}).Item(Bytes{'f', '2', 'f', '2'}).EndSequence();
}
// Private sequence content: one item of undefined and one of defined length,
// written implicit.
void PrivateItems(DicomWriter& w)
{
    w.BeginItem()
        .Add(0x0008, 0x0100, "SH", "ab")
        .EndItem()
        .OpenItem()
        .Add(0x0008, 0x0104, "LO", "cd")
        .Close()
        .EndSequence();
}

const char kTwoItems[] =
    "(0008,1140)SQ:-1[{(0008,1150)UI:2=11}{(0008,1150)UI:2=22 (0008,1155)UI:2=33}] (0010,0010)PN:4=Doe^";
const char kDefinedSequence[] = "(0008,1140)SQ:36[{(0008,1150)UI:2=11}{(0008,1155)UI:2=22}] (0010,0010)PN:4=Doe^";
const char kDefinedItems[] =
    "(0008,1140)SQ:-1[{(0008,1150)UI:2=11 (0008,1155)UI:2=22}{(0008,1150)UI:2=33}] (0010,0010)PN:4=Doe^";
const char kPixels[] = "(0010,0010)PN:4=Doe^ (7FE0,0010)OB:-1[{(FFFE,E000)UN:4=f2f2 (FFFE,E0DD)UN:0}]";
const char kPrivate[] = "(0009,1010)UN:-1[{(0008,0100)SH:2=ab}{(0008,0104)LO:2=cd}] (0010,0010)PN:4=Doe^";

INSTANTIATE_TEST_SUITE_P(
    Perser, PerserTree,
    testing::Values(
        TreeCase{"MetaGroupAndDataSetWithoutPreambleOrPrefixNode", true,
                 [](DicomWriter& w) {
                     w.Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2\0", 18)).SetExplicit(false);
                     w.Add(0x0008, 0x0016, "UI", "12");
                     Name(w);
                 },
                 "(0002,0010)UI:18=1.2.840.10008.1.2\\x00 (0008,0016)UI:2=12 (0010,0010)PN:4=Doe^"},
        TreeCase{"NothingAfterThePrefix", true, [](DicomWriter& w) { w.Raw("abc"); }, ""},
        TreeCase{"TopLevelItemDelimiterEndsTheParse", true,
                 [](DicomWriter& w) {
                     w.Add(0x0008, 0x0016, "UI", "12").EndItem();
                     Name(w);
                 },
                 "(0008,0016)UI:2=12"},
        TreeCase{"RepeatedTagReplacesTheValue", true,
                 [](DicomWriter& w) {
                     Name(w);
                     w.Add(0x0010, 0x0010, "LO", "Roe^Ann ");
                 },
                 "(0010,0010)LO:8=Roe^Ann "},
        TreeCase{"UndefinedSequenceWithTwoItems", true,
                 [](DicomWriter& w) {
                     TwoUndefinedItems(w);
                     Name(w);
                 },
                 kTwoItems},
        TreeCase{"UndefinedSequenceWithTwoItemsImplicit", false,
                 [](DicomWriter& w) {
                     TwoUndefinedItems(w);
                     Name(w);
                 },
                 kTwoItems},
        TreeCase{"SequenceClosedAtOnceHasNoItems", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0008, 0x1140).EndSequence();
                     Name(w);
                 },
                 "(0008,1140)SQ:-1 (0010,0010)PN:4=Doe^"},
        TreeCase{"SequenceWithinAnItem", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0008, 0x1115).BeginItem().BeginSequence(0x0008, 0x1140).BeginItem();
                     w.Add(0x0008, 0x1150, "UI", "11").EndItem().EndSequence().EndItem().EndSequence();
                 },
                 "(0008,1115)SQ:-1[{(0008,1140)SQ:-1[{(0008,1150)UI:2=11}]}]"},
        TreeCase{"ItemOfLengthZeroIsEmpty", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0008, 0x1140).Item({}).BeginItem().Add(0x0008, 0x1150, "UI", "11");
                     w.EndItem().EndSequence();
                     Name(w);
                 },
                 "(0008,1140)SQ:-1[{}{(0008,1150)UI:2=11}] (0010,0010)PN:4=Doe^"},
        TreeCase{"UndefinedSequenceEndsWithTheFile", true,
                 [](DicomWriter& w) { w.BeginSequence(0x0008, 0x1140).BeginItem().Add(0x0008, 0x1150, "UI", "11"); },
                 "(0008,1140)SQ:-1[{(0008,1150)UI:2=11}]"},
        TreeCase{"DefinedSequenceIsTheLastElement", true,
                 [](DicomWriter& w) {
                     w.OpenSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "UI", "11").Close().Close();
                 },
                 "(0008,1140)SQ:18[{(0008,1150)UI:2=11}]"},
        // A sequence of defined length gets its items from its value, and
        // the parse goes on after it.
        TreeCase{"DefinedSequenceGetsItemsFromItsValue", true,
                 [](DicomWriter& w) {
                     TwoDefinedItemsInDefinedSequence(w);
                     Name(w);
                 },
                 kDefinedSequence},
        TreeCase{"DefinedSequenceGetsItemsFromItsValueImplicit", false,
                 [](DicomWriter& w) {
                     TwoDefinedItemsInDefinedSequence(w);
                     Name(w);
                 },
                 kDefinedSequence},
        TreeCase{"DefinedSequenceOfLengthZeroHasNoItems", true,
                 [](DicomWriter& w) {
                     w.Add(0x0008, 0x1140, "SQ", Bytes{});
                     Name(w);
                 },
                 "(0008,1140)SQ:0 (0010,0010)PN:4=Doe^"},
        TreeCase{"DefinedSequenceHoldingUndefinedItemAndDelimiter", true,
                 [](DicomWriter& w) {
                     w.OpenSequence(0x0008, 0x1140).BeginItem().Add(0x0008, 0x1150, "UI", "11").EndItem();
                     w.EndSequence().Close();
                     Name(w);
                 },
                 "(0008,1140)SQ:34[{(0008,1150)UI:2=11}] (0010,0010)PN:4=Doe^"},
        TreeCase{"DefinedSequenceWithinADefinedItem", false,
                 [](DicomWriter& w) {
                     w.OpenSequence(0x0008, 0x1115).OpenItem();
                     w.OpenSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "UI", "11").Close().Close();
                     w.Add(0x0008, 0x1155, "UI", "22").Close().Close();
                     Name(w);
                 },
                 "(0008,1115)SQ:44[{(0008,1140)SQ:18[{(0008,1150)UI:2=11}] (0008,1155)UI:2=22}] (0010,0010)PN:4=Doe^"},
        // Items of defined length hold their elements in their value.
        TreeCase{"DefinedItemsHoldTheirElements", true,
                 [](DicomWriter& w) {
                     DefinedItemsInUndefinedSequence(w);
                     Name(w);
                 },
                 kDefinedItems},
        TreeCase{"DefinedItemsHoldTheirElementsImplicit", false,
                 [](DicomWriter& w) {
                     DefinedItemsInUndefinedSequence(w);
                     Name(w);
                 },
                 kDefinedItems},
        TreeCase{"OBAndOWOfDefinedLengthHaveNoItems", true,
                 [](DicomWriter& w) { w.Add(0x0009, 0x0010, "OW", "wxyz").Add(0x7FE0, 0x0010, "OB", "abcd"); },
                 "(0009,0010)OW:4=wxyz (7FE0,0010)OB:4=abcd"},
        // The fragments replace each other in one item node; the sequence
        // delimiter closes the item list, and the next element is top level.
        TreeCase{"EncapsulatedPixelData", true,
                 [](DicomWriter& w) {
                     Encapsulated(w);
                     Name(w);
                 },
                 kPixels},
        TreeCase{"EncapsulatedPixelDataImplicit", false,
                 [](DicomWriter& w) {
                     Encapsulated(w);
                     Name(w);
                 },
                 kPixels},
        TreeCase{"EncapsulatedDataInAnItemKeepsTheRestInPlace", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0008, 0x1140).BeginItem();
                     w.BeginSequence(0x7FE0, 0x0010, "OB").Item({}).Item(Bytes{'a', 'b'}).EndSequence();
                     Name(w);
                     w.EndItem().BeginItem().Add(0x0008, 0x1150, "UI", "11").EndItem().EndSequence();
                     w.Add(0x0010, 0x0020, "LO", "ID");
                 },
                 "(0008,1140)SQ:-1[{(0010,0010)PN:4=Doe^ (7FE0,0010)OB:-1[{(FFFE,E000)UN:2=ab (FFFE,E0DD)UN:0}]}"
                 "{(0008,1150)UI:2=11}] (0010,0020)LO:2=ID"},
        TreeCase{"EncapsulatedDataInADefinedItem", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0008, 0x1140).OpenItem();
                     w.BeginSequence(0x7FE0, 0x0010, "OB").Item(Bytes{'a', 'b'}).EndSequence();
                     Name(w);
                     w.Close().EndSequence();
                     w.Add(0x0010, 0x0020, "LO", "ID");
                 },
                 "(0008,1140)SQ:-1[{(0010,0010)PN:4=Doe^ (7FE0,0010)OB:-1[{(FFFE,E000)UN:2=ab (FFFE,E0DD)UN:0}]}]"
                 " (0010,0020)LO:2=ID"},
        // Undefined length with a VR other than SQ, OB, OW and UN: no items;
        // what follows lands in the same list, up to the first item delimiter.
        TreeCase{"UndefinedLOKeepsFollowingRecordsInItsList", true,
                 [](DicomWriter& w) {
                     w.Header(0x0008, 0x0070, "LO", kUndefined).BeginItem().Add(0x0008, 0x0100, "SH", "ab");
                     w.EndItem();
                     Name(w);
                 },
                 "(0008,0070)LO:-1 (0008,0100)SH:2=ab (FFFE,E000)UN:-1"},
        TreeCase{"UndefinedLOKeepsFollowingRecordsInItsListImplicit", false,
                 [](DicomWriter& w) {
                     w.Header(0x0008, 0x0070, "", kUndefined).BeginItem().Add(0x0008, 0x0100, "", "ab");
                     w.EndItem();
                     Name(w);
                 },
                 "(0008,0070)LO:-1 (0008,0100)SH:2=ab (FFFE,E000)UN:-1"},
        // UN of undefined length is a sequence, its content implicit VR.
        TreeCase{"PrivateTagOfUndefinedLengthImplicit", false,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0009, 0x1010, "UN");
                     PrivateItems(w);
                     Name(w);
                 },
                 kPrivate},
        TreeCase{"UNOfUndefinedLengthInExplicitHasImplicitContent", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0009, 0x1010, "UN").SetExplicit(false);
                     PrivateItems(w);
                     w.SetExplicit(true);
                     Name(w);
                 },
                 kPrivate},
        TreeCase{"NestedUNStaysImplicitUntilTheOuterDelimiter", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0009, 0x1010, "UN").SetExplicit(false).BeginItem();
                     w.BeginSequence(0x0009, 0x1020).BeginItem().Add(0x0008, 0x0100, "", "ab").EndItem().EndSequence();
                     w.Add(0x0008, 0x0104, "", "cd").EndItem().EndSequence().SetExplicit(true);
                     Name(w);
                 },
                 "(0009,1010)UN:-1[{(0008,0104)LO:2=cd (0009,1020)UN:-1[{(0008,0100)SH:2=ab}]}] (0010,0010)PN:4=Doe^"},
        TreeCase{"DefinedSequenceInsideUNContentIsImplicit", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0009, 0x1010, "UN").SetExplicit(false).BeginItem();
                     w.OpenSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "", "11").Close().Close();
                     w.EndItem().EndSequence().SetExplicit(true);
                     Name(w);
                 },
                 "(0009,1010)UN:-1[{(0008,1140)SQ:18[{(0008,1150)UI:2=11}]}] (0010,0010)PN:4=Doe^"},
        TreeCase{"UNInsideADefinedItemIsImplicit", true,
                 [](DicomWriter& w) {
                     w.BeginSequence(0x0008, 0x1140).OpenItem().BeginSequence(0x0009, 0x1010, "UN").SetExplicit(false);
                     w.BeginItem().Add(0x0008, 0x0100, "", "ab").EndItem().EndSequence().SetExplicit(true);
                     w.Add(0x0008, 0x1150, "UI", "11").Close().EndSequence();
                     Name(w);
                 },
                 "(0008,1140)SQ:-1[{(0008,1150)UI:2=11 (0009,1010)UN:-1[{(0008,0100)SH:2=ab}]}] (0010,0010)PN:4=Doe^"},
        // Item and delimiter tags of undefined length are never sequences.
        TreeCase{"ItemTagOfUndefinedLengthIsNoSequence", true,
                 [](DicomWriter& w) {
                     w.BeginItem();
                     Name(w);
                     w.EndItem();
                 },
                 "(0010,0010)PN:4=Doe^ (FFFE,E000)UN:-1"},
        TreeCase{"SequenceDelimiterOfUndefinedLengthIsNoSequence", false,
                 [](DicomWriter& w) {
                     w.Header(0xFFFE, 0xE0DD, "", kUndefined);
                     Name(w);
                 },
                 "(0010,0010)PN:4=Doe^ (FFFE,E0DD)UN:-1"}),
    vesk::test::CaseName());

TEST(PerserSequence, DefinedSequenceKeepsItsEncodedContent)
{
    DicomWriter content(true);
    content.OpenItem().Add(0x0008, 0x1150, "UI", "11").Close().BeginItem().EndItem().EndSequence();
    DicomWriter w = NewFile(true);
    w.Add(0x0008, 0x1140, "SQ", content.bytes());
    TempDir dir;
    CDicomFile file;
    ASSERT_TRUE(file.Load(dir.Write("a.dcm", w).c_str()).IsSuccess());
    const CElement* sq = file.GetRoot()->SearchElement(0x0008, 0x1140);
    ASSERT_NE(sq, nullptr);
    ASSERT_EQ(sq->GetLength(), static_cast<int>(content.bytes().size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sq->GetValue()), content.bytes().size()), Str(content.bytes()));
    EXPECT_EQ(Render(file.GetRoot()), "(0008,1140)SQ:42[{(0008,1150)UI:2=11}{}]");
}

// --- Parses that fail part way -------------------------------------------

struct FailCase : vesk::test::NamedCase {
    bool explicit_vr;
    std::function<void(DicomWriter&)> write;
    const char* message;
    std::string tree;  // what was built before the failure
};

class PerserFailure : public testing::TestWithParam<FailCase> {};

TEST_P(PerserFailure, FailsWithCode4AndKeepsTheTreeSoFar)
{
    const FailCase& c = GetParam();
    DicomWriter w = NewFile(c.explicit_vr);
    w.Add(0x0008, 0x0016, "UI", "12");
    c.write(w);
    Name(w);
    const Loaded loaded = LoadBytes(w);
    EXPECT_EQ(loaded.result.GetCode(), 4);
    EXPECT_EQ(loaded.result.GetFirstMessage(), c.message);
    EXPECT_EQ(loaded.tree, c.tree);
}

INSTANTIATE_TEST_SUITE_P(
    Perser, PerserFailure,
    testing::Values(FailCase{"UndefinedSequenceWithANonItem", true,
                             [](DicomWriter& w) {
                                 w.BeginSequence(0x0008, 0x1140).BeginItem().EndItem().Add(0x0008, 0x1150, "UI", "11");
                             },
                             vesk::text::kNoItemDelimiter, "(0008,0016)UI:2=12 (0008,1140)SQ:-1[{}]"},
                    FailCase{
                        "DefinedSequenceWhoseValueIsNoItem", true,
                        [](DicomWriter& w) { w.OpenSequence(0x0008, 0x1140).Add(0x0008, 0x1150, "UI", "11").Close(); },
                        vesk::text::kNoItemDelimiter, "(0008,0016)UI:2=12 (0008,1140)SQ:10"},
                    FailCase{"DefinedSequenceWithAnElementAfterItsItems", false,
                             [](DicomWriter& w) {
                                 w.OpenSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "", "11").Close();
                                 w.Add(0x0008, 0x1155, "", "22").Close();
                             },
                             vesk::text::kNoItemDelimiter, "(0008,0016)UI:2=12 (0008,1140)SQ:28[{(0008,1150)UI:2=11}]"},
                    FailCase{"PrivateTagOfUndefinedLengthWithoutItems", false,
                             [](DicomWriter& w) { w.Header(0x0009, 0x1010, "", kUndefined); },
                             vesk::text::kNoItemDelimiter, "(0008,0016)UI:2=12 (0009,1010)UN:-1"}),
    vesk::test::CaseName());

// --- Nesting depth -------------------------------------------------------

enum class Inner { Element, EmptySequence, Encapsulated };

struct DepthCase : vesk::test::NamedCase {
    bool defined;   // sequences and items of defined length
    int sequences;  // nested (0008,1140) sequences
    Inner inner;    // what the innermost item holds
    bool ok;
    int chain;        // (0008,1140) nodes found going down item 0
    int inner_items;  // items of the innermost sequence or of the pixel data
};

class PerserNesting : public testing::TestWithParam<DepthCase> {};

TEST_P(PerserNesting, SequencesNestAtMost256Deep)
{
    const DepthCase& c = GetParam();
    DicomWriter w = NewFile(true);
    for (int i = 0; i < c.sequences; ++i) {
        if (c.defined) {
            w.OpenSequence(0x0008, 0x1140).OpenItem();
        } else {
            w.BeginSequence(0x0008, 0x1140).BeginItem();
        }
    }
    switch (c.inner) {
    case Inner::Element: w.Add(0x0008, 0x1150, "UI", "11"); break;
    case Inner::EmptySequence: w.Add(0x0008, 0x1140, "SQ", Bytes{}); break;
    case Inner::Encapsulated: w.BeginSequence(0x7FE0, 0x0010, "OB").Item(Bytes{'a', 'b'}).EndSequence(); break;
    }
    for (int i = 0; i < c.sequences; ++i) {
        if (c.defined) {
            w.Close().Close();
        } else {
            w.EndItem().EndSequence();
        }
    }
    Name(w);

    TempDir dir;
    CDicomFile file;
    const CResult r = file.Load(dir.Write("a.dcm", w).c_str());
    if (c.ok) {
        EXPECT_EQ(r.GetCode(), 0) << r.GetFirstMessage();
    } else {
        EXPECT_EQ(r.GetCode(), 4);
        EXPECT_EQ(r.GetFirstMessage(), vesk::text::kNestingTooDeep);
    }
    // The parse goes on after the nest only when it succeeds.
    EXPECT_EQ(file.GetRoot()->SearchElement(0x0010, 0x0010) != nullptr, c.ok);

    CElement* list = file.GetRoot();
    CElement* last = nullptr;
    int chain = 0;
    while (CElement* sq = list->SearchElement(0x0008, 0x1140)) {
        ++chain;
        last = sq;
        if (sq->GetSequenceCount() == 0) break;
        list = sq->zGetSequence(0);
    }
    EXPECT_EQ(chain, c.chain);
    ASSERT_NE(last, nullptr);
    const CElement* innermost = last;
    if (c.inner == Inner::Encapsulated) {
        ASSERT_EQ(last->GetSequenceCount(), 1);
        innermost = last->zGetSequence(0)->SearchElement(0x7FE0, 0x0010);
        ASSERT_NE(innermost, nullptr);
    } else if (c.inner == Inner::Element && c.ok) {
        EXPECT_NE(list->SearchElement(0x0008, 0x1150), nullptr);
    }
    EXPECT_EQ(innermost->GetSequenceCount(), c.inner_items);
}

INSTANTIATE_TEST_SUITE_P(
    Perser, PerserNesting,
    testing::Values(DepthCase{"Undefined256", false, 256, Inner::Element, true, 256, 1},
                    DepthCase{"Undefined257", false, 257, Inner::Element, false, 257, 0},
                    DepthCase{"Defined256", true, 256, Inner::Element, true, 256, 1},
                    DepthCase{"Defined257", true, 257, Inner::Element, false, 257, 0},
                    DepthCase{"EmptySequenceAt257", false, 256, Inner::EmptySequence, false, 257, 0},
                    DepthCase{"EmptyDefinedSequenceAt257", true, 256, Inner::EmptySequence, false, 257, 0},
                    DepthCase{"EncapsulatedAt256", false, 255, Inner::Encapsulated, true, 255, 1},
                    DepthCase{"EncapsulatedAt257", true, 256, Inner::Encapsulated, false, 256, 0}),
    vesk::test::CaseName());

// --- Broken records ------------------------------------------------------

struct BrokenCase : vesk::test::NamedCase {
    bool explicit_vr;
    std::function<void(DicomWriter&)> write;
    std::string out;
    std::string tree;
};

class PerserBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(PerserBroken, IsReportedAndSkipped)
{
    const BrokenCase& c = GetParam();
    DicomWriter w = NewFile(c.explicit_vr);
    w.Add(0x0008, 0x0016, "UI", "12");
    c.write(w);
    const Loaded loaded = LoadBytes(w);
    EXPECT_EQ(loaded.result.GetCode(), 0) << loaded.result.GetFirstMessage();
    EXPECT_EQ(loaded.out, c.out);
    EXPECT_EQ(loaded.tree, c.tree);
}

INSTANTIATE_TEST_SUITE_P(
    Perser, PerserBroken,
    testing::Values(BrokenCase{"ValueCutByTheEndOfTheFile", true,
                               [](DicomWriter& w) { w.Header(0x0010, 0x0010, "PN", 10).Raw("abc"); },
                               BrokenReport("(0010,0010) [15]       10(       3)  61 62 63 "), "(0008,0016)UI:2=12"},
                    BrokenCase{"HugeDeclaredLengthShowsEightBytes", false,
                               [](DicomWriter& w) { w.Header(0x7FE0, 0x0010, "", 0x7FFFFFF0).Raw("0123456789\xff"); },
                               BrokenReport("(7fe0,0010) [13] 2147483632(      11)  30 31 32 33 34 35 36 37 "),
                               "(0008,0016)UI:2=12"},
                    BrokenCase{"CutInsideAnUndefinedItem", true,
                               [](DicomWriter& w) {
                                   w.BeginSequence(0x0008, 0x1140).BeginItem().Add(0x0008, 0x1150, "UI", "11");
                                   w.Header(0x0008, 0x1155, "UI", 4);
                               },
                               BrokenReport("(0008,1155) [22]        4(       0)  "),
                               "(0008,0016)UI:2=12 (0008,1140)SQ:-1[{(0008,1150)UI:2=11}]"},
                    // The value runs past the end of its item; the next item follows.
                    BrokenCase{"ValuePastTheEndOfItsItem", true,
                               [](DicomWriter& w) {
                                   w.BeginSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "UI", "11");
                                   w.Header(0x0008, 0x1155, "UI", 6).Raw("ab").Close();
                                   w.OpenItem().Add(0x0008, 0x1150, "UI", "33").Close().EndSequence();
                                   Name(w);
                               },
                               BrokenReport("(0008,1155) [22]        6(       2)  61 62 "),
                               "(0008,0016)UI:2=12 (0008,1140)SQ:-1[{(0008,1150)UI:2=11}{(0008,1150)UI:2=33}] "
                               "(0010,0010)PN:4=Doe^"},
                    BrokenCase{"ValuePastTheEndOfItsItemImplicit", false,
                               [](DicomWriter& w) {
                                   w.BeginSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "", "11");
                                   w.Header(0x0008, 0x1155, "", 6).Raw("ab").Close().EndSequence();
                                   Name(w);
                               },
                               BrokenReport("(0008,1155) [22]        6(       2)  61 62 "),
                               "(0008,0016)UI:2=12 (0008,1140)SQ:-1[{(0008,1150)UI:2=11}] (0010,0010)PN:4=Doe^"},
                    // An item runs past the end of its sequence of defined length.
                    BrokenCase{"ItemPastTheEndOfItsSequence", true,
                               [](DicomWriter& w) {
                                   w.OpenSequence(0x0008, 0x1140).OpenItem().Add(0x0008, 0x1150, "UI", "11").Close();
                                   w.Header(0xFFFE, 0xE000, "", 20).Raw("abcd").Close();
                                   Name(w);
                               },
                               BrokenReport("(fffe,e000) [0]       20(       4)  61 62 63 64 "),
                               "(0008,0016)UI:2=12 (0008,1140)SQ:30[{(0008,1150)UI:2=11}] (0010,0010)PN:4=Doe^"}),
    vesk::test::CaseName());

struct ReportCase : vesk::test::NamedCase {
    std::uint16_t group;
    std::uint16_t element;
    VRCode vr;
    std::int32_t declared;
    std::string bytes;
    const char* line;
};

class PerserReport : public testing::TestWithParam<ReportCase> {};

TEST_P(PerserReport, PrintsTagLengthsAndAtMostEightBytes)
{
    const ReportCase& c = GetParam();
    CTag tag;
    tag.SetKind(TagKind::Broken);
    tag.SetGroup(c.group);
    tag.SetElement(c.element);
    tag.SetVR(c.vr);
    tag.SetValue(c.bytes.data(), static_cast<int>(c.bytes.size()));
    tag.SetDeclaredLength(c.declared);
    testing::internal::CaptureStdout();
    vesk::ReportBrokenTag(&tag);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), BrokenReport(c.line));
}

INSTANTIATE_TEST_SUITE_P(
    Perser, PerserReport,
    testing::Values(ReportCase{"NoBytes", 0x0010, 0x0010, VRCode::PN, 10, "", "(0010,0010) [15]       10(       0)  "},
                    ReportCase{"EightBytes", 0x0009, 0x00AB, VRCode::Unrecognized, 12,
                               "\x01\x02\x03\x04\x05\x06\x07\x80",
                               "(0009,00ab) [26]       12(       8)  01 02 03 04 05 06 07 80 "},
                    ReportCase{"NineBytesShowEight", 0xFFFE, 0xE000, VRCode::UN, 123456789, "ABCDEFGH\xff",
                               "(fffe,e000) [0] 123456789(       9)  41 42 43 44 45 46 47 48 "}),
    vesk::test::CaseName());

// --- Loading and parsing again -------------------------------------------

DicomWriter GoodFile()
{
    DicomWriter w = NewFile(true);
    w.Add(0x0008, 0x0016, "UI", "12");
    Name(w);
    return w;
}
const char kGoodTree[] = "(0008,0016)UI:2=12 (0010,0010)PN:4=Doe^";

TEST(PerserLoad, FailedOpenKeepsThePreviousTree)
{
    TempDir dir;
    const std::string good = dir.Write("good.dcm", GoodFile());
    const std::string missing = (dir.path() / "missing.dcm").string();
    const std::string folder = dir.path().string();
    CDicomFile file;
    ASSERT_TRUE(file.Load(good.c_str()).IsSuccess());
    for (const std::string& path : {missing, folder}) {
        SCOPED_TRACE(path);
        const CResult r = file.Load(path.c_str());
        EXPECT_EQ(r.GetCode(), 1);
        EXPECT_EQ(r.GetFirstMessage(), vesk::text::kOpenFailed);
        EXPECT_EQ(Render(file.GetRoot()), kGoodTree);
    }
}

TEST(PerserLoad, EveryLoadClosesItsFile)
{
    // A load that fails in the parse still closes, so the next one opens.
    DicomWriter bad = NewFile(true);
    bad.BeginSequence(0x0008, 0x1140);
    Name(bad);
    TempDir dir;
    const std::string bad_path = dir.Write("bad.dcm", bad);
    const std::string good_path = dir.Write("good.dcm", GoodFile());
    CDicomFile file;
    EXPECT_EQ(file.Load(bad_path.c_str()).GetCode(), 4);
    EXPECT_EQ(Render(file.GetRoot()), "(0008,1140)SQ:-1");
    ASSERT_TRUE(file.Load(good_path.c_str()).IsSuccess());
    EXPECT_EQ(Render(file.GetRoot()), kGoodTree);
    ASSERT_TRUE(file.Load(good_path.c_str()).IsSuccess());
    EXPECT_EQ(Render(file.GetRoot()), kGoodTree);
}

// The owner of the parser chooses where reports of values cut short go: to
// a sink of its own, or nowhere; the tree is the same either way.
TEST(PerserLoad, BrokenTagReportsGoToTheSinkSet)
{
    DicomWriter w = NewFile(true);
    w.Add(0x0008, 0x0016, "UI", "12").Header(0x0010, 0x0020, "LO", 100).Raw("ABC");
    TempDir dir;
    const std::string path = dir.Write("cut.dcm", w);

    CDicomFile file;
    std::vector<std::string> reports;
    file.SetBrokenTagSink([&reports](const CTag& tag) {
        char text[64];
        std::snprintf(text, sizeof text, "(%04x,%04x) %lld of %lld", tag.GetGroup(), tag.GetElement(),
                      static_cast<long long>(tag.GetLength()), static_cast<long long>(tag.GetDeclaredLength()));
        reports.emplace_back(text);
    });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(file.Load(path.c_str()).IsSuccess());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(reports, std::vector<std::string>{"(0010,0020) 3 of 100"});
    EXPECT_EQ(Render(file.GetRoot()), "(0008,0016)UI:2=12");

    file.SetBrokenTagSink(nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(file.Load(path.c_str()).IsSuccess());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Render(file.GetRoot()), "(0008,0016)UI:2=12");
}

TEST(PerserParse, ReaderAtTheEndGivesAnEmptyTree)
{
    TempDir dir;
    const std::string path = dir.Write("a.dcm", GoodFile());
    CFileTagReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()).IsSuccess());
    CPerser perser;
    perser.Bind(&reader);
    ASSERT_TRUE(perser.Parse().IsSuccess());
    EXPECT_EQ(Render(perser.GetRoot()), kGoodTree);
    const CResult again = perser.Parse();
    EXPECT_EQ(again.GetCode(), 0);
    EXPECT_EQ(Render(perser.GetRoot()), "");
}

TEST(PerserParse, WithoutReaderFailsWithAnEmptyTree)
{
    TempDir dir;
    const std::string path = dir.Write("a.dcm", GoodFile());
    CFileTagReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()).IsSuccess());
    CPerser perser;
    perser.Bind(&reader);
    ASSERT_TRUE(perser.Parse().IsSuccess());
    ASSERT_EQ(Render(perser.GetRoot()), kGoodTree);
    perser.Bind(nullptr);
    const CResult r = perser.Parse();
    EXPECT_EQ(r.GetCode(), 4);
    EXPECT_EQ(r.GetFirstMessage(), vesk::text::kNotBound);
    EXPECT_EQ(Render(perser.GetRoot()), "");
}

// A reader that hands out a fixed list of records and then fails.
class ScriptReader : public CTagReader {
public:
    struct Step {
        TagKind kind;
        std::uint16_t group;
        std::uint16_t element;
        VRCode vr;
        std::int32_t length;
        std::string bytes;
    };
    explicit ScriptReader(std::vector<Step> steps) : steps_(std::move(steps)) {}

    CResult ReadNextTag(CTag** tag) override
    {
        *tag = &current_tag;
        current_tag.Reset();
        if (next_ == steps_.size()) return CResult::Failure(CResult::kFailure, "scripted failure");
        const Step& s = steps_[next_++];
        current_tag.SetKind(s.kind);
        current_tag.SetGroup(s.group);
        current_tag.SetElement(s.element);
        current_tag.SetVR(s.vr);
        current_tag.SetValue(s.bytes.data(), s.length);
        return CResult();
    }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

struct ScriptCase : vesk::test::NamedCase {
    std::vector<ScriptReader::Step> steps;
    std::string tree;
};

class PerserScript : public testing::TestWithParam<ScriptCase> {};

// Preamble and prefix records are passed over wherever they come; a failing
// read ends the parse with its own result and keeps what was built.
TEST_P(PerserScript, ReaderFailureEndsTheParseAndKeepsTheTree)
{
    ScriptReader reader(GetParam().steps);
    CPerser perser;
    perser.Bind(&reader);
    const CResult r = perser.Parse();
    EXPECT_EQ(r.GetCode(), 4);
    EXPECT_EQ(r.GetFirstMessage(), "scripted failure");
    EXPECT_EQ(Render(perser.GetRoot()), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(Perser, PerserScript,
                         testing::Values(ScriptCase{"InsideAnItem",
                                                    {{TagKind::Element, 0x0008, 0x0016, VRCode::UI, 2, "12"},
                                                     {TagKind::Element, 0x0008, 0x1140, VRCode::SQ, -1, ""},
                                                     {TagKind::Preamble, 0, 0, VRCode::UN, 4, "pppp"},
                                                     {TagKind::Element, 0xFFFE, 0xE000, VRCode::UN, -1, ""},
                                                     {TagKind::Prefix, 0, 0, VRCode::UN, 4, "DICM"},
                                                     {TagKind::Element, 0x0008, 0x1150, VRCode::UI, 2, "11"}},
                                                    "(0008,0016)UI:2=12 (0008,1140)SQ:-1[{(0008,1150)UI:2=11}]"},
                                         ScriptCase{"InsideEncapsulatedData",
                                                    {{TagKind::Element, 0x7FE0, 0x0010, VRCode::OW, -1, ""},
                                                     {TagKind::Element, 0xFFFE, 0xE000, VRCode::UN, 2, "ab"},
                                                     {TagKind::Prefix, 0, 0, VRCode::UN, 4, "DICM"}},
                                                    "(7FE0,0010)OW:-1[{(FFFE,E000)UN:2=ab}]"}),
                         vesk::test::CaseName());

}  // namespace
