// The scan of folders and DICOMDIRs: which files become images, and the
// order of the series and of their images. Each case writes its files into a
// scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/study/dicomdir.h"
#include "vesk/study/series_order.h"
#include "vesk/study/study_scan.h"

namespace {

using vesk::DicomWriter;
using vesk::test::TempDir;

const std::string kExplicitLE("1.2.840.10008.1.2.1\0", 20);

std::string Padded(std::string text)
{
    if (text.size() % 2) text += ' ';
    return text;
}

std::string Decimals(const std::vector<double>& values)
{
    std::string text;
    for (const double v : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%.6g", v);
        text += (text.empty() ? "" : "\\") + std::string(number);
    }
    return Padded(text);
}

// One slice: its series, and the keys that order it; the instance number
// is also its marker, in (0020,4000).
struct Slice {
    std::string series = "1.2.3.1";
    int series_number = 1;
    std::optional<int> instance;
    std::optional<double> z;  // along the slice normal
    std::optional<double> location;
    std::vector<double> orientation{1, 0, 0, 0, 1, 0};
    int frames = 1;
    std::string marker;
};

DicomWriter SliceFile(const Slice& s)
{
    DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", kExplicitLE);
    w.Add(0x0008, 0x0018, "UI", Padded("1.2.3.9." + s.marker));
    w.Add(0x0008, 0x0060, "CS", "CT");
    w.Add(0x0020, 0x000D, "UI", Padded("1.2.3"));
    w.Add(0x0020, 0x000E, "UI", Padded(s.series));
    w.Add(0x0020, 0x0011, "IS", Padded(std::to_string(s.series_number)));
    if (s.instance) w.Add(0x0020, 0x0013, "IS", Padded(std::to_string(*s.instance)));
    if (s.z) {
        // The point z along the normal of the orientation, from the origin.
        const auto& o = s.orientation;
        const double n[3] = {o[1] * o[5] - o[2] * o[4], o[2] * o[3] - o[0] * o[5], o[0] * o[4] - o[1] * o[3]};
        w.Add(0x0020, 0x0032, "DS", Decimals({n[0] * *s.z, n[1] * *s.z, n[2] * *s.z}));
        w.Add(0x0020, 0x0037, "DS", Decimals(s.orientation));
    }
    if (s.location) w.Add(0x0020, 0x1041, "DS", Decimals({*s.location}));
    w.Add(0x0020, 0x4000, "LT", Padded(s.marker));
    if (s.frames > 1) w.Add(0x0028, 0x0008, "IS", Padded(std::to_string(s.frames)));
    w.AddU16(0x0028, 0x0010, 1).AddU16(0x0028, 0x0011, 1).AddU16(0x0028, 0x0100, 8);
    w.Add(0x7FE0, 0x0010, "OB", DicomWriter::Bytes(static_cast<std::size_t>(s.frames + s.frames % 2), 0));
    return w;
}

// The markers of the series' images, frames as "marker:frame" after the first.
std::vector<std::string> Markers(const vesk::StudyScan& scan, const vesk::Series& series)
{
    std::vector<std::string> markers;
    for (const vesk::SeriesImage& image : series.images) {
        const std::string path = scan.images[image.image].path;
        std::string marker = std::filesystem::path(path).filename().string();
        markers.push_back(image.frame ? marker + ":" + std::to_string(image.frame) : marker);
    }
    return markers;
}

vesk::StudyScan ScanFolder(const TempDir& dir)
{
    return vesk::ScanStudy({dir.path().string()});
}

struct OrderCase {
    const char* name;
    std::vector<Slice> slices;  // written under their markers as file names
    std::vector<std::string> order;
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

Slice At(const char* marker, std::optional<int> instance, std::optional<double> z)
{
    Slice s;
    s.marker = marker;
    s.instance = instance;
    s.z = z;
    return s;
}

Slice Tilted(const char* marker, int instance, double z)
{
    Slice s = At(marker, instance, z);
    const double c = std::cos(0.3), n = std::sin(0.3);
    s.orientation = {1, 0, 0, 0, c, n};
    return s;
}

Slice Located(const char* marker, double location)
{
    Slice s = At(marker, std::nullopt, std::nullopt);
    s.location = location;
    return s;
}

class SeriesOrderOf : public testing::TestWithParam<OrderCase> {};

TEST_P(SeriesOrderOf, ImagesGoInSliceOrder)
{
    const OrderCase& c = GetParam();
    TempDir dir;
    for (const Slice& s : c.slices) dir.Write(s.marker, SliceFile(s));
    const vesk::StudyScan scan = ScanFolder(dir);
    ASSERT_EQ(scan.series.size(), 1u);
    EXPECT_EQ(Markers(scan, scan.series[0]), c.order);
    EXPECT_EQ(scan.skipped, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesOrderOf,
    testing::Values(
        // Names and instance numbers say otherwise: the position decides.
        OrderCase{"ByPositionWhateverNamesAndNumbers",
                  {At("IM10", 1, 30.0), At("IM2", 5, -10.0), At("IM1", 3, 0.0), At("a", 2, 12.5)},
                  {"IM2", "IM1", "a", "IM10"}},
        OrderCase{"TiltedOrientationAlongItsNormal",
                  {Tilted("s1", 1, 2.0), Tilted("s2", 2, -4.0), Tilted("s3", 3, 0.5)},
                  {"s2", "s3", "s1"}},
        OrderCase{"APositionMissingFallsBackToInstanceNumber",
                  {At("x", 3, 0.0), At("y", 1, std::nullopt), At("z", 2, -5.0)},
                  {"y", "z", "x"}},
        OrderCase{"NoNumbersFallBackToSliceLocation",
                  {Located("p", 4.0), Located("q", -1.0), Located("r", 2.5)},
                  {"q", "r", "p"}},
        OrderCase{"NothingButNamesInNaturalOrder",
                  {At("IM10", std::nullopt, std::nullopt), At("IM9", std::nullopt, std::nullopt),
                   At("IM010b", std::nullopt, std::nullopt), At("IM1", std::nullopt, std::nullopt)},
                  {"IM1", "IM9", "IM10", "IM010b"}},
        OrderCase{"EqualPositionsTieByInstanceThenName",
                  {At("b", 2, 0.0), At("c", 1, 0.0), At("a", 2, 0.0)},
                  {"c", "a", "b"}},
        OrderCase{"MultiFrameFileKeepsItsFramesInPlace",
                  {At("one", 1, std::nullopt),
                   [] {
                       Slice s = At("two", 2, std::nullopt);
                       s.frames = 3;
                       return s;
                   }(),
                   At("three", 3, std::nullopt)},
                  {"one", "two", "two:1", "two:2", "three"}}),
    [](const testing::TestParamInfo<OrderCase>& test_case) { return std::string(test_case.param.name); });

TEST(StudyScanTest, InterleavedSeriesGoBySeriesNumber)
{
    TempDir dir;
    for (int i = 0; i < 4; ++i) {
        Slice s = At("", i, std::nullopt);
        s.series = i % 2 ? "1.2.3.20" : "1.2.3.10";
        s.series_number = i % 2 ? 1 : 2;
        s.marker = "f" + std::to_string(i);
        dir.Write(s.marker, SliceFile(s));
    }
    const vesk::StudyScan scan = ScanFolder(dir);
    ASSERT_EQ(scan.series.size(), 2u);
    EXPECT_EQ(scan.series[0].number, 1);
    EXPECT_EQ(Markers(scan, scan.series[0]), (std::vector<std::string>{"f1", "f3"}));
    EXPECT_EQ(Markers(scan, scan.series[1]), (std::vector<std::string>{"f0", "f2"}));
}

// Nested folders, a link loop, a dangling link, a text file and a DICOM
// file without an image: two images, the two files that are none counted.
TEST(StudyScanTest, WalksBelowAndSkipsWhatIsNoImage)
{
    TempDir dir;
    const auto sub = dir.path() / "a" / "b";
    std::filesystem::create_directories(sub);
    dir.Write("a/b/deep", SliceFile(At("deep", 2, std::nullopt)));
    dir.Write("top", SliceFile(At("top", 1, std::nullopt)));
    std::ofstream(dir.path() / "notes.txt") << "not a DICOM file\n";
    DicomWriter report;
    report.Preamble().Add(0x0002, 0x0010, "UI", kExplicitLE).Add(0x0008, 0x0060, "CS", "SR");
    dir.Write("a/report", report);
    std::filesystem::create_directory_symlink(dir.path(), sub / "loop");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);

    const vesk::StudyScan scan = ScanFolder(dir);
    ASSERT_EQ(scan.series.size(), 1u);
    EXPECT_EQ(Markers(scan, scan.series[0]), (std::vector<std::string>{"top", "deep"}));
    EXPECT_EQ(scan.skipped, 2u);
}

TEST(StudyScanTest, ProgressCountsEveryFileAndCanStop)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i) dir.Write("f" + std::to_string(i), SliceFile(At("", i, std::nullopt)));
    std::vector<std::size_t> seen;
    const vesk::StudyScan all = vesk::ScanStudy({dir.path().string()}, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 5u);
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(all.images.size(), 5u);
    const vesk::StudyScan stopped =
        vesk::ScanStudy({dir.path().string()}, [](std::size_t done, std::size_t) { return done < 2; });
    EXPECT_EQ(stopped.images.size(), 2u);
}

// Each image is handed on as its file is read, before that file's progress;
// a file that is no image is not.
TEST(StudyScanTest, ImagesArriveAsTheirFilesAreRead)
{
    TempDir dir;
    dir.Write("a", SliceFile(At("a", 1, std::nullopt)));
    std::ofstream(dir.path() / "b") << "not a DICOM file\n";
    const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
    std::vector<std::string> events;
    const vesk::StudyScan scan = vesk::ScanStudy(
        {b, a},
        [&](std::size_t done, std::size_t) {
            events.push_back("done " + std::to_string(done));
            return true;
        },
        [&](const vesk::ImageKeys& image) { events.push_back(image.path); });
    EXPECT_EQ(events, (std::vector<std::string>{"done 1", a, "done 2"}));
    EXPECT_EQ(scan.images.size(), 1u);
    EXPECT_EQ(scan.skipped, 1u);
}

TEST(NaturalLessTest, DigitsCompareAsNumbers)
{
    EXPECT_TRUE(vesk::NaturalLess("IM2", "IM10"));
    EXPECT_FALSE(vesk::NaturalLess("IM10", "IM2"));
    EXPECT_TRUE(vesk::NaturalLess("IM2", "IM02b"));
    EXPECT_TRUE(vesk::NaturalLess("a", "b"));
    EXPECT_FALSE(vesk::NaturalLess("x", "x"));
    EXPECT_TRUE(vesk::NaturalLess("s9x", "s10"));
}

// A DICOMDIR of records whose file IDs are spelt in capitals, one naming a
// file that is not there and one that would leave the folder, their offsets
// pointing nowhere.
TEST(DicomdirTest, RecordsNameFilesWhateverTheirCase)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "dicom" / "st1");
    dir.Write("dicom/st1/im1", SliceFile(At("im1", 1, std::nullopt)));
    dir.Write("dicom/st1/Im2", SliceFile(At("Im2", 2, std::nullopt)));
    DicomWriter w;
    w.Preamble().Add(0x0002, 0x0002, "UI", Padded("1.2.840.10008.1.3.10")).Add(0x0002, 0x0010, "UI", kExplicitLE);
    w.BeginSequence(0x0004, 0x1220);
    for (const char* id : {"DICOM\\ST1\\IM2 ", "DICOM\\ST1\\IM1 ", "DICOM\\ST1\\IM3 ", "..\\..\\etc\\passwd"}) {
        // Offsets to the next record and to the lower level that point past
        // the end and back at the record set: the records are read in
        // sequence order, so neither leads anywhere.
        w.BeginItem()
            .Add(0x0004, 0x1400, "UL", DicomWriter::Bytes{0xF0, 0xFF, 0xFF, 0xFF})
            .Add(0x0004, 0x1420, "UL", DicomWriter::Bytes{0x84, 0x00, 0x00, 0x00})
            .Add(0x0004, 0x1430, "CS", "IMAGE ")
            .Add(0x0004, 0x1500, "CS", Padded(id))
            .EndItem();
    }
    w.EndSequence();
    const std::string path = dir.Write("DICOMDIR", w);

    const vesk::DicomdirFiles files = vesk::ReadDicomdir(path);
    EXPECT_TRUE(files.is_dicomdir);
    EXPECT_EQ(files.files, (std::vector<std::string>{(dir.path() / "dicom/st1/Im2").string(),
                                                     (dir.path() / "dicom/st1/im1").string()}));
    EXPECT_EQ(files.missing, 2u);

    const vesk::StudyScan scan = vesk::ScanStudy({path});
    ASSERT_EQ(scan.series.size(), 1u);
    EXPECT_EQ(Markers(scan, scan.series[0]), (std::vector<std::string>{"im1", "Im2"}));
    EXPECT_EQ(scan.missing, 2u);
    EXPECT_FALSE(vesk::ReadDicomdir((dir.path() / "dicom/st1/im1").string()).is_dicomdir);

    // By its file meta information alone, whatever its name.
    EXPECT_TRUE(vesk::IsDicomdirFile(path));
    std::filesystem::copy_file(path, dir.path() / "renamed.dcm");
    EXPECT_TRUE(vesk::IsDicomdirFile((dir.path() / "renamed.dcm").string()));
    std::ofstream(dir.path() / "notes.txt") << "not a DICOM file\n";
    for (const char* other : {"dicom/st1/im1", "notes.txt", "gone", "dicom"})
        EXPECT_FALSE(vesk::IsDicomdirFile((dir.path() / other).string())) << other;
}

// pydicom's DICOMDIRs: 31 image records over two patients, in each of the
// encodings and orders the files use.
TEST(DicomdirTest, PydicomsDirectoriesNameTheirImages)
{
    const std::filesystem::path folder = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "python3-pydicom is not installed";
    for (const char* name :
         {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-reordered", "DICOMDIR-nopatient"}) {
        SCOPED_TRACE(name);
        const vesk::DicomdirFiles files = vesk::ReadDicomdir((folder / name).string());
        EXPECT_TRUE(files.is_dicomdir);
        EXPECT_EQ(files.files.size(), 31u);
        EXPECT_EQ(files.missing, 0u);
    }
    const vesk::DicomdirFiles empty = vesk::ReadDicomdir((folder / "DICOMDIR-empty.dcm").string());
    EXPECT_TRUE(empty.is_dicomdir);
    EXPECT_TRUE(empty.files.empty());
    const vesk::StudyScan scan = vesk::ScanStudy({(folder / "DICOMDIR").string()});
    EXPECT_EQ(scan.images.size() + scan.skipped, 31u);
    EXPECT_GE(scan.series.size(), 2u);
}

}  // namespace
