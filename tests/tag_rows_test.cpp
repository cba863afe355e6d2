// The tag window's rows: the tree of a parsed file, the texts of its
// columns, and what a search keeps and opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "viewer/tag_rows.h"

namespace {

using vesk::DicomWriter;
using Row = CTagRows::Row;

// A file in UTF-8 (ISO_IR 192): a sequence of two items, the second in ISO
// 8859-1 with a sequence of its own, a name, and encapsulated pixel data of
// an empty offset table and one fragment.
DicomWriter Sample()
{
    DicomWriter w;
    w.Preamble()
        .Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0')
        .Add(0x0008, 0x0005, "CS", "ISO_IR 192");
    w.BeginSequence(0x0008, 0x1140)
        .BeginItem()
        .Add(0x0008, 0x1155, "UI", std::string("1.2.3.1") + '\0')
        .EndItem()
        .OpenItem()
        .Add(0x0008, 0x0005, "CS", "ISO_IR 100")
        .Add(0x0008, 0x1155, "UI", std::string("1.2.3.2") + '\0')
        .Add(0x0010, 0x0010, "PN", "M\xfcller")
        .OpenSequence(0x0040, 0xA170)
        .OpenItem()
        .Add(0x0008, 0x0100, "SH", "121311")
        .Close()
        .Close()
        .Close()
        .EndSequence();
    w.Add(0x0010, 0x0010, "PN", "Yamada^Tarou=\xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e");
    w.BeginSequence(0x7FE0, 0x0010, "OB").Item({}).Item({1, 2, 3, 4}).EndSequence();
    return w;
}

class TagRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(file_.Load(dir_.Write("sample.dcm", Sample()).c_str()).IsSuccess());
        rows_.Reset(file_.GetRoot());
    }

    // The tag and name of each row, "(0008,1140) Referenced Image Sequence".
    std::vector<std::string> Names(const std::vector<const Row*>& rows)
    {
        std::vector<std::string> names;
        for (const Row* row : rows)
            names.push_back(rows_.Text(row, CTagRows::kTag) + " " + rows_.Text(row, CTagRows::kName));
        return names;
    }
    // The row of that tag among `rows`.
    const Row* Find(const std::vector<const Row*>& rows, const std::string& tag)
    {
        for (const Row* row : rows) {
            if (rows_.Text(row, CTagRows::kTag) == tag) return row;
        }
        ADD_FAILURE() << "no row " << tag;
        return nullptr;
    }
    std::vector<std::string> Line(const Row* row)
    {
        std::vector<std::string> line;
        for (int column = 0; column < CTagRows::kColumns; ++column) line.push_back(rows_.Text(row, column));
        return line;
    }

    vesk::test::TempDir dir_;
    CDicomFile file_;
    CTagRows rows_;
};

TEST_F(TagRowsTest, RowsAreTheElementsAndTheItemsOfSequences)
{
    const std::vector<const Row*>& top = rows_.Children(nullptr);
    EXPECT_EQ(Names(top),
              (std::vector<std::string>{"(0002,0010) Transfer Syntax UID", "(0008,0005) Specific Character Set",
                                        "(0008,1140) Referenced Image Sequence", "(0010,0010) Patient's Name",
                                        "(7fe0,0010) Pixel Data"}));
    const Row* sequence = Find(top, "(0008,1140)");
    EXPECT_EQ(Line(sequence), (std::vector<std::string>{"(0008,1140)", "Referenced Image Sequence", "SQ", "-1", ""}));
    ASSERT_TRUE(rows_.HasChildren(sequence));
    const std::vector<const Row*>& items = rows_.Children(sequence);
    EXPECT_EQ(Names(items), (std::vector<std::string>{"(fffe,e000) Item #1", "(fffe,e000) Item #2"}));
    EXPECT_EQ(Line(items[1]), (std::vector<std::string>{"(fffe,e000)", "Item #2", "", "", ""}));
    EXPECT_EQ(rows_.Parent(items[1]), sequence);
    EXPECT_EQ(rows_.Parent(sequence), nullptr);
    const std::vector<const Row*>& second = rows_.Children(items[1]);
    EXPECT_EQ(Line(Find(second, "(0008,1155)")),
              (std::vector<std::string>{"(0008,1155)", "Referenced SOP Instance UID", "UI", "8", "1.2.3.2"}));
    EXPECT_FALSE(rows_.HasChildren(Find(second, "(0008,1155)")));
    // The same rows each time they are asked for.
    EXPECT_EQ(&rows_.Children(items[1]), &second);

    // Encapsulated pixel data keeps its last fragment alone: no rows below
    // it.
    const Row* pixels = Find(top, "(7fe0,0010)");
    EXPECT_FALSE(rows_.HasChildren(pixels));
    EXPECT_TRUE(rows_.Children(pixels).empty());
}

TEST_F(TagRowsTest, ValuesAreDecodedByTheirListsCharacterSet)
{
    const std::vector<const Row*>& top = rows_.Children(nullptr);
    EXPECT_EQ(rows_.Text(Find(top, "(0010,0010)"), CTagRows::kValue),
              "Yamada^Tarou=\xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e");
    const Row* second = rows_.Children(Find(top, "(0008,1140)"))[1];
    EXPECT_EQ(rows_.Text(Find(rows_.Children(second), "(0010,0010)"), CTagRows::kValue), "M\xc3\xbcller");
}

TEST_F(TagRowsTest, SearchKeepsFindsTheRowsAboveAndBelowThem)
{
    // A value deep in the second item: its sequence and item above it, opened.
    rows_.Search("1.2.3.2");
    const std::vector<const Row*>& top = rows_.Children(nullptr);
    ASSERT_EQ(Names(top), std::vector<std::string>{"(0008,1140) Referenced Image Sequence"});
    const std::vector<const Row*>& items = rows_.Children(top[0]);
    ASSERT_EQ(Names(items), std::vector<std::string>{"(fffe,e000) Item #2"});
    EXPECT_EQ(Names(rows_.Children(items[0])), std::vector<std::string>{"(0008,1155) Referenced SOP Instance UID"});
    EXPECT_EQ(rows_.RowsAboveFinds(1000), (std::vector<const Row*>{top[0], items[0]}));

    // A name in other letters' case: the rows below a found row stay, closed.
    rows_.Search("referenced IMAGE");
    const std::vector<const Row*>& found = rows_.Children(nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(rows_.Children(found[0]).size(), 2u);
    EXPECT_TRUE(rows_.RowsAboveFinds(1000).empty());

    // A tag by its digits, a text nobody holds, and no search.
    rows_.Search("no such text");
    EXPECT_TRUE(rows_.Children(nullptr).empty());
    rows_.Search("0040a170");
    EXPECT_EQ(Names(rows_.Children(nullptr)), std::vector<std::string>{"(0008,1140) Referenced Image Sequence"});
    rows_.Search("");
    EXPECT_EQ(rows_.Children(nullptr).size(), 5u);
    EXPECT_TRUE(rows_.RowsAboveFinds(1000).empty());
}

TEST_F(TagRowsTest, OpeningStopsAtTheLimit)
{
    // Every tag holds a "0": of the five rows at the top, only the first
    // sequence opens before six rows show.
    rows_.Search("0");
    const std::vector<const Row*> opened = rows_.RowsAboveFinds(6);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(rows_.Text(opened[0], CTagRows::kTag), "(0008,1140)");
}

}  // namespace
