// What the viewer has open: one file as a series of its frames, a study's
// series as a scan orders them, paging and the series, the image shown kept
// as the order changes, each failure said once, and the texts the title,
// the series menu and the status bar show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/open_study.h"

namespace {

using vesk::COpenStudy;
using vesk::ImageKeys;
using vesk::Page;
using vesk::Series;

ImageKeys Keys(const std::string& path, std::int64_t frames = 1)
{
    ImageKeys keys;
    keys.path = path;
    keys.frames = frames;
    return keys;
}

// A series of the images `indexes` (into the keys), their frames in order.
Series Of(const std::vector<ImageKeys>& keys, const std::vector<std::size_t>& indexes, std::int64_t number = 1)
{
    Series series;
    series.number = number;
    for (const std::size_t i : indexes) {
        for (std::int64_t f = 0; f < keys[i].frames; ++f) series.images.push_back({i, f});
    }
    return series;
}

std::string ShownPath(const COpenStudy& study)
{
    return study.GetShown() ? study.GetShown()->path + ":" + std::to_string(study.GetShown()->frame) : "none";
}

TEST(OpenStudyTest, OneFileIsASeriesOfItsFrames)
{
    COpenStudy study;
    EXPECT_EQ(study.GetShown(), nullptr);
    EXPECT_FALSE(study.Move(Page::Next));
    EXPECT_EQ(vesk::PlaceText(study), "");

    study.OpenFile("a.dcm", 3, 1);
    EXPECT_TRUE(study.IsOneFile());
    ASSERT_EQ(study.GetSeries().size(), 1u);
    EXPECT_EQ(study.GetSeries()[0].images.size(), 3u);
    EXPECT_EQ(ShownPath(study), "a.dcm:1");
    EXPECT_EQ(vesk::PlaceText(study), "\xcc\xda\xb0\xd1 2/3");  // ﾌﾚｰﾑ 2/3
    EXPECT_FALSE(study.StepSeries(1));

    // One frame, or a file that could not be read: the title says nothing.
    study.OpenFile("b.dcm", 1, 0);
    EXPECT_EQ(vesk::PlaceText(study), "");
    study.OpenFile("c.dcm", 0, 0);
    EXPECT_EQ(study.GetShown(), nullptr);
    EXPECT_EQ(vesk::PlaceText(study), "");
}

struct MoveCase {
    const char* name;
    int images;
    int from;
    Page page;
    int to;  // the same as `from`: no move
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class MoveOf : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveOf, StaysWithinTheSeries)
{
    const MoveCase& c = GetParam();
    COpenStudy study;
    study.OpenFile("f", c.images, c.from);
    EXPECT_EQ(study.Move(c.page), c.to != c.from);
    EXPECT_EQ(static_cast<int>(study.GetShownImage()), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveOf,
    testing::Values(MoveCase{"NextInside", 5, 2, Page::Next, 3}, MoveCase{"NextAtTheEndStays", 5, 4, Page::Next, 4},
                    MoveCase{"PreviousInside", 5, 2, Page::Previous, 1},
                    MoveCase{"PreviousAtTheStartStays", 5, 0, Page::Previous, 0},
                    MoveCase{"First", 5, 3, Page::First, 0}, MoveCase{"FirstThereStays", 5, 0, Page::First, 0},
                    MoveCase{"Last", 5, 1, Page::Last, 4}, MoveCase{"NextAroundInside", 5, 1, Page::NextAround, 2},
                    MoveCase{"NextAroundFromTheEnd", 5, 4, Page::NextAround, 0},
                    MoveCase{"OneImageGoesNowhere", 1, 0, Page::NextAround, 0}),
    [](const testing::TestParamInfo<MoveCase>& test_case) { return std::string(test_case.param.name); });

// While a scan goes on, each new order keeps the image shown, at its new
// place; nothing shown yet: the first image read.
TEST(OpenStudyTest, TheImageShownStaysAsTheOrderChanges)
{
    COpenStudy study;
    std::vector<ImageKeys> keys{Keys("s3")};
    study.SetStudy(keys, {Of(keys, {0})});
    EXPECT_FALSE(study.IsOneFile());
    EXPECT_EQ(ShownPath(study), "s3:0");
    EXPECT_EQ(vesk::PlaceText(study), "");  // one image alone

    keys = {Keys("s3"), Keys("s1"), Keys("m", 2), Keys("s2")};
    study.SetStudy(keys, {Of(keys, {2}, 1), Of(keys, {1, 3, 0}, 2)});
    EXPECT_EQ(ShownPath(study), "s3:0");
    EXPECT_EQ(study.GetShownSeries(), 1u);
    EXPECT_EQ(study.GetShownImage(), 2u);
    // シリーズ 2/2  画像 3/3
    EXPECT_EQ(vesk::PlaceText(study), "\x83V\x83\x8a\x81[\x83Y 2/2  \x89\xe6\x91\x9c 3/3");

    EXPECT_TRUE(study.StepSeries(-1));
    EXPECT_EQ(ShownPath(study), "m:0");
    EXPECT_FALSE(study.StepSeries(-1));
    EXPECT_TRUE(study.Move(Page::Next));
    // シリーズ 1/2  画像 2/2  ﾌﾚｰﾑ 2/2
    EXPECT_EQ(vesk::PlaceText(study), "\x83V\x83\x8a\x81[\x83Y 1/2  \x89\xe6\x91\x9c 2/2  \xcc\xda\xb0\xd1 2/2");
    EXPECT_TRUE(study.StepSeries(1));
    EXPECT_EQ(ShownPath(study), "s1:0");
    EXPECT_FALSE(study.StepSeries(1));
    EXPECT_FALSE(study.ShowSeries(1));
    EXPECT_FALSE(study.ShowSeries(2));
    EXPECT_TRUE(study.ShowSeries(0));
    EXPECT_EQ(ShownPath(study), "m:0");

    // A study that lost the image shown opens on its first image.
    keys = {Keys("t1"), Keys("t2")};
    study.SetStudy(keys, {Of(keys, {1, 0})});
    EXPECT_EQ(ShownPath(study), "t2:0");
    // With nothing shown, the first image read, wherever it goes.
    study.Clear();
    EXPECT_EQ(study.GetShown(), nullptr);
    study.SetStudy(keys, {Of(keys, {1, 0})});
    EXPECT_EQ(ShownPath(study), "t1:0");
}

TEST(OpenStudyTest, EachFailureIsSaidOnce)
{
    COpenStudy study;
    EXPECT_FALSE(study.FirstFailure());  // nothing shown
    const std::vector<ImageKeys> keys{Keys("a", 2), Keys("b")};
    study.SetStudy(keys, {Of(keys, {0, 1})});
    EXPECT_TRUE(study.FirstFailure());
    EXPECT_FALSE(study.FirstFailure());
    study.Move(Page::Next);  // the other frame of the same file
    EXPECT_TRUE(study.FirstFailure());
    study.Move(Page::First);
    EXPECT_FALSE(study.FirstFailure());
    // Kept while the order changes, forgotten with what is open.
    study.SetStudy(keys, {Of(keys, {1, 0})});
    EXPECT_FALSE(study.FirstFailure());
    study.Clear();
    study.SetStudy(keys, {Of(keys, {0, 1})});
    EXPECT_TRUE(study.FirstFailure());
}

struct MenuCase {
    const char* name;
    std::optional<std::int64_t> number;
    std::string modality, description;
    std::size_t images;
    std::string item;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeriesMenuTextOf : public testing::TestWithParam<MenuCase> {};

TEST_P(SeriesMenuTextOf, SaysWhatTheSeriesHas)
{
    const MenuCase& c = GetParam();
    vesk::OpenSeries series{c.number, c.modality, c.description, std::vector<vesk::OpenImage>(c.images)};
    EXPECT_EQ(vesk::SeriesMenuText(series), c.item);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesMenuTextOf,
                         testing::Values(MenuCase{"Everything", 3, "CT", "胸部 1.25mm", 240, "3: CT 胸部 1.25mm (240)"},
                                         MenuCase{"NoNumber", std::nullopt, "MR", "AX T2", 2, "MR AX T2 (2)"},
                                         MenuCase{"NoDescription", 12, "US", "", 1, "12: US (1)"},
                                         MenuCase{"NothingButImages", std::nullopt, "", "", 7, "(7)"},
                                         MenuCase{"AmpersandShownAsItIs", 1, "CT", "A&B", 3, "1: CT A&&B (3)"}),
                         [](const testing::TestParamInfo<MenuCase>& test_case) {
                             return std::string(test_case.param.name);
                         });

TEST(ScanTextTest, ProgressThenSummary)
{
    EXPECT_EQ(vesk::ScanProgressText(0, 0), "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x92\x86");  // 読み込み中
    // 読み込み中 340/1200
    EXPECT_EQ(vesk::ScanProgressText(340, 1200), "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x92\x86 340/1200");
    EXPECT_EQ(vesk::ScanSummaryText(240, 0), "240 \x89\xe6\x91\x9c");  // 240 画像
    // 240 画像、3 ファイルは画像ではありません
    EXPECT_EQ(vesk::ScanSummaryText(240, 3),
              "240 \x89\xe6\x91\x9c\x81"
              "A3 \x83t\x83@\x83"
              "C\x83\x8b\x82\xcd\x89\xe6\x91\x9c\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
}

}  // namespace
