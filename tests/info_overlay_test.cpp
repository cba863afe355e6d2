// The information the view draws over the picture: the corners' lines from
// a data set (each element's line or part of a line, left out where it is
// missing or empty; dates and times made readable; names and texts decoded
// by the data set's character set) and from the view's state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/named_case.h"
#include "vesk/dicom/element.h"
#include "viewer/info_overlay.h"

namespace {

using Lines = std::vector<std::string>;

struct Element {
    std::uint16_t group, element;
    VRCode vr;
    std::string value;  // as stored, padding included
};

struct FileCase : vesk::test::NamedCase {
    std::vector<Element> elements;
    Lines patient, study, image;
};

// Every element of the corners, in the default repertoire.
const std::vector<Element> kEverything = {
    {0x0008, 0x0020, VRCode::DA, "20240131"},
    {0x0008, 0x0030, VRCode::TM, "123456.789 "},
    {0x0008, 0x0060, VRCode::CS, "CT"},
    {0x0008, 0x0080, VRCode::LO, "Vesk Hospital "},
    {0x0008, 0x1030, VRCode::LO, "CHEST "},
    {0x0008, 0x103E, VRCode::LO, "AXIAL 5mm "},
    {0x0010, 0x0010, VRCode::PN, "Doe^John^^Dr "},
    {0x0010, 0x0020, VRCode::LO, "P-0042"},
    {0x0010, 0x0030, VRCode::DA, "19700228"},
    {0x0010, 0x0040, VRCode::CS, "M "},
    {0x0018, 0x0050, VRCode::DS, "5 "},
    {0x0020, 0x0011, VRCode::IS, "3 "},
    {0x0020, 0x0013, VRCode::IS, "12"},
    {0x0020, 0x1041, VRCode::DS, "-12.5 "},
};

const FileCase kFileCases[] = {
    {{"everything"},
     kEverything,
     {"Doe John Dr", "ID P-0042", "生年月日 1970-02-28  性別 M"},
     {"2024-01-31 12:34:56", "CHEST", "Vesk Hospital"},
     {"CT", "シリーズ 3  AXIAL 5mm", "画像 12", "位置 -12.5 mm  厚さ 5 mm"}},
    {{"nothing"}, {}, {}, {}, {}},
    // Empty values count as missing: their lines go, and so do their parts
    // of shared lines.
    {{"empty_values"},
     {{0x0008, 0x0020, VRCode::DA, ""},
      {0x0008, 0x0030, VRCode::TM, "1234"},
      {0x0008, 0x1030, VRCode::LO, "  "},
      {0x0008, 0x103E, VRCode::LO, "LOCALIZER "},
      {0x0010, 0x0010, VRCode::PN, ""},
      {0x0010, 0x0040, VRCode::CS, "F "},
      {0x0018, 0x0050, VRCode::DS, "2.5 "},
      {0x0020, 0x0011, VRCode::IS, ""}},
     {"性別 F"},
     {"12:34"},
     {"LOCALIZER", "厚さ 2.5 mm"}},
    {{"partial_lines"},
     {{0x0008, 0x0020, VRCode::DA, "20240131"},
      {0x0010, 0x0030, VRCode::DA, "19991231"},
      {0x0020, 0x0011, VRCode::IS, "701 "},
      {0x0020, 0x1041, VRCode::DS, "0 "}},
     {"生年月日 1999-12-31"},
     {"2024-01-31"},
     {"シリーズ 701", "位置 0 mm"}},
    // Values in forms other than the current ones are shown as stored; of
    // several values, the first.
    {{"other_forms"},
     {{0x0008, 0x0020, VRCode::DA, "2024.01.31"},
      {0x0008, 0x0030, VRCode::TM, "12:34:56"},
      {0x0010, 0x0020, VRCode::LO, "A1\\B2 "},
      {0x0020, 0x0013, VRCode::IS, "7\\8 "}},
     {"ID A1"},
     {"2024.01.31 12:34:56"},
     {"画像 7"}},
    // Every component group of a name, its empty components left out.
    {{"name_groups"},
     {{0x0010, 0x0010, VRCode::PN, "Yamada^Tarou=YAMADA^^TAROU=^Tarou"}},
     {"Yamada Tarou / YAMADA TAROU / Tarou"},
     {},
     {}},
    // ISO 2022 IR 87: kanji and hiragana of JIS X 0208 between escape
    // sequences, in names and in other texts.
    {{"iso_2022_ir_87"},
     {{0x0008, 0x0005, VRCode::CS, "\\ISO 2022 IR 87 "},
      {0x0008, 0x1030, VRCode::LO, "\x1b$B6;It\x1b(B CT "},
      {0x0010, 0x0010, VRCode::PN,
       "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B"}},
     {"Yamada Tarou / 山田 太郎 / やまだ たろう"},
     {"胸部 CT"},
     {}},
    // ISO 8859-1 by its own term.
    {{"latin1"},
     {{0x0008, 0x0005, VRCode::CS, "ISO_IR 100"},
      {0x0008, 0x0080, VRCode::LO, "Universit\xe4tsklinik "},
      {0x0010, 0x0010, VRCode::PN, "M\xfcller^Hans"}},
     {"Müller Hans"},
     {"Universitätsklinik"},
     {}},
};

class FileInfoTest : public testing::TestWithParam<FileCase> {};

TEST_P(FileInfoTest, CornersHoldTheLinesOfTheElementsPresent)
{
    const FileCase& c = GetParam();
    const auto root = CElement::NewList();
    for (const Element& e : c.elements) {
        ASSERT_TRUE(
            root->CreateElement(e.group, e.element, e.value.data(), static_cast<std::int64_t>(e.value.size()), e.vr)
                .IsSuccess());
    }
    const vesk::FileInfo info = vesk::GatherFileInfo(*root);
    EXPECT_EQ(info.patient, c.patient);
    EXPECT_EQ(info.study, c.study);
    EXPECT_EQ(info.image, c.image);
}

INSTANTIATE_TEST_SUITE_P(InfoOverlay, FileInfoTest, testing::ValuesIn(kFileCases), vesk::test::CaseName());

struct ViewCase : vesk::test::NamedCase {
    std::string window;
    int percent, shown, frames;
    Lines lines;
};

const ViewCase kViewCases[] = {
    {{"single_frame"}, "C 40  W 400 HU", 100, 0, 1, {"C 40  W 400 HU", "100%"}},
    {{"frames"}, "C 128  W 256", 50, 1, 3, {"C 128  W 256", "50%", "ﾌﾚｰﾑ 2/3"}},
    {{"last_frame_enlarged"}, "C 0  W 1", 1600, 95, 96, {"C 0  W 1", "1600%", "ﾌﾚｰﾑ 96/96"}},
    {{"no_window"}, "", 6, 0, 2, {"6%", "ﾌﾚｰﾑ 1/2"}},
};

class ViewInfoTest : public testing::TestWithParam<ViewCase> {};

TEST_P(ViewInfoTest, WindowZoomAndFrame)
{
    const ViewCase& c = GetParam();
    EXPECT_EQ(vesk::ViewInfo(c.window, c.percent, c.shown, c.frames), c.lines);
}

INSTANTIATE_TEST_SUITE_P(InfoOverlay, ViewInfoTest, testing::ValuesIn(kViewCases), vesk::test::CaseName());

}  // namespace
