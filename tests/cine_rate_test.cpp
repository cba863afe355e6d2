// How fast cine plays a file: its Cine Rate, else its Frame Time, else 10
// images a second, within bounds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/dicom_file.h"
#include "viewer/cine_rate.h"

namespace {

struct RateCase {
    const char* name;
    std::optional<std::string> cine_rate;   // (0018,0040) IS
    std::optional<std::string> frame_time;  // (0018,1063) DS
    unsigned ms;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class CineIntervalOf : public testing::TestWithParam<RateCase> {};

TEST_P(CineIntervalOf, ComesFromTheFile)
{
    const RateCase& c = GetParam();
    vesk::DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1\0", 20));
    if (c.cine_rate) w.Add(0x0018, 0x0040, "IS", *c.cine_rate);
    if (c.frame_time) w.Add(0x0018, 0x1063, "DS", *c.frame_time);
    w.Add(0x0020, 0x000D, "UI", "1.2 ");
    vesk::test::TempDir dir;
    CDicomFile file;
    ASSERT_TRUE(file.Load(dir.Write("cine.dcm", w).c_str()).IsSuccess());
    EXPECT_EQ(vesk::CineIntervalMs(file.GetRoot()), c.ms);
}

INSTANTIATE_TEST_SUITE_P(Cases, CineIntervalOf,
                         testing::Values(RateCase{"CineRate", "20", std::nullopt, 50},
                                         RateCase{"CineRateBeforeFrameTime", "25", "100 ", 40},
                                         RateCase{"FrameTime", std::nullopt, "33.3", 33},
                                         RateCase{"Neither", std::nullopt, std::nullopt, 100},
                                         RateCase{"ZeroRateGivesWayToFrameTime", "0 ", "40", 40},
                                         RateCase{"NegativeFrameTimeIsNone", std::nullopt, "-5", 100},
                                         RateCase{"NotANumber", "x ", "abc ", 100},
                                         RateCase{"FastestIsAMillisecond", "50000 ", std::nullopt, 1},
                                         RateCase{"SlowestIsAMinute", std::nullopt, "99999999", 60000}),
                         [](const testing::TestParamInfo<RateCase>& test_case) {
                             return std::string(test_case.param.name);
                         });

TEST(CineIntervalTest, NoDataSetIsTenASecond)
{
    EXPECT_EQ(vesk::CineIntervalMs(nullptr), 100u);
}

}  // namespace
