// The frames of encapsulated pixel data: fragments read back from the file
// and grouped by the offset table, by their count, all into one frame, or
// by the start markers of JPEG, JPEG-LS and JPEG 2000 frames that their
// codecs recognise; and the
// refusals for data that cannot be told apart so.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/named_case.h"
#include "tools/dicom_writer.h"
#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/dicom/encapsulated_frames.h"
#include "vesk/dicom/messages.h"
#include "vesk/image/codecs.h"

namespace {

using vesk::DicomWriter;
using Bytes = DicomWriter::Bytes;

const char kPydicomFiles[] = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

Bytes Fill(std::size_t n, std::uint8_t first)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// Offsets of `width` bytes, little endian: 4 in the Basic Offset Table.
Bytes Table(const std::vector<std::uint64_t>& offsets, int width = 4)
{
    Bytes b;
    for (std::uint64_t o : offsets) {
        for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(o >> (8 * i)));
    }
    return b;
}

// 64-bit offsets, as the Extended Offset Table holds them.
Bytes Table64(const std::vector<std::uint64_t>& offsets)
{
    return Table(offsets, 8);
}

const char kRle[] = "1.2.840.10008.1.2.5";
const char kJpegBaseline[] = "1.2.840.10008.1.2.4.50";
const char kJpegLs[] = "1.2.840.10008.1.2.4.80";
const char kJpeg2000[] = "1.2.840.10008.1.2.4.90";

// A file of encapsulated pixel data of transfer syntax `syntax`: the offset
// table, then the fragments; before them the Extended Offset Table when
// there is one.
DicomWriter Encapsulated(const std::string& frames, const Bytes& table, const std::vector<Bytes>& fragments,
                         const Bytes& extended = {}, std::string syntax = kRle)
{
    if (syntax.size() % 2) syntax.push_back('\0');
    DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", syntax);
    if (!frames.empty()) w.Add(0x0028, 0x0008, "IS", frames);
    if (!extended.empty()) w.Add(0x7FE0, 0x0001, "OV", extended);
    w.Header(0x7FE0, 0x0010, "OB", DicomWriter::kUndefined).Item(table);
    for (const Bytes& f : fragments) w.Item(f);
    w.EndSequence();
    return w;
}

struct Loaded {
    CResult result;
    std::vector<Bytes> frames;    // those that could be read
    std::vector<int> unreadable;  // the frames that could not
};

Loaded ReadFrames(const DicomWriter& w)
{
    const MemoryFile file(w.bytes().data(), w.bytes().size());
    CDicomFile dicom;
    dicom.SetBrokenTagSink(nullptr);
    Loaded loaded;
    EXPECT_TRUE(dicom.Load(file.path().c_str()).IsSuccess());
    vesk::CEncapsulatedFrames frames;
    // Frames are told apart by the start test of the file's codec.
    const vesk::CCodec* codec = vesk::CodecOf(vesk::TransferSyntaxOf(dicom.GetRoot()));
    loaded.result = frames.Read(dicom.GetRoot(), codec ? codec->opens_frame : nullptr);
    for (int i = 0; loaded.result.IsSuccess() && i < frames.GetFrameCount(); ++i) {
        std::vector<std::uint8_t> bytes;
        if (frames.ReadFrame(i, bytes).IsSuccess())
            loaded.frames.emplace_back(bytes.begin(), bytes.end());
        else
            loaded.unreadable.push_back(i);
    }
    return loaded;
}

Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kA = Fill(6, 0x10), kB = Fill(4, 0x40), kC = Fill(10, 0x80);

// Fragments that open a frame: `marker`, then `n` more bytes.
Bytes Opening(const Bytes& marker, std::size_t n)
{
    return Join({marker, Fill(n, 0x20)});
}
const Bytes kSoi = {0xFF, 0xD8}, kSoc = {0xFF, 0x4F, 0xFF, 0x51};
const Bytes kJp2 = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
const Bytes kJ1 = Opening(kSoi, 4), kJ2 = Opening(kSoi, 8), kJ3 = Opening(kSoi, 2);

struct GroupingCase : vesk::test::NamedCase {
    std::string number_of_frames;
    Bytes table;
    std::vector<Bytes> fragments;
    std::vector<Bytes> frames;  // empty: refused
    Bytes extended = {};        // the Extended Offset Table
    const char* syntax = kRle;
};

class FrameGrouping : public testing::TestWithParam<GroupingCase> {};

TEST_P(FrameGrouping, GroupsTheFragments)
{
    const GroupingCase& c = GetParam();
    const Loaded loaded = ReadFrames(Encapsulated(c.number_of_frames, c.table, c.fragments, c.extended, c.syntax));
    if (c.frames.empty()) {
        EXPECT_EQ(loaded.result.GetFirstMessage(), vesk::text::kBadFrames);
        return;
    }
    ASSERT_TRUE(loaded.result.IsSuccess()) << loaded.result.GetFirstMessage();
    EXPECT_EQ(loaded.frames, c.frames);
}

// Offsets count from the first fragment's item header: 8 bytes of header
// before each fragment's bytes.
INSTANTIATE_TEST_SUITE_P(
    Encapsulated, FrameGrouping,
    testing::Values(
        GroupingCase{{"OneFrameTakesEveryFragment"}, "", {}, {kA, kB, kC}, {Join({kA, kB, kC})}},
        GroupingCase{{"AsManyFragmentsAsFrames"}, "3 ", {}, {kA, kB, kC}, {kA, kB, kC}},
        GroupingCase{{"TableGroupsFragments"}, "2 ", Table({0, 8 + 6 + 8 + 4}), {kA, kB, kC}, {Join({kA, kB}), kC}},
        GroupingCase{{"TableGivesTheSplitOverTheCount"}, "2 ", Table({0, 8 + 6}), {kA, kB}, {kA, kB}},
        GroupingCase{{"TableOffMidFragmentFallsBackToTheCount"}, "2 ", Table({0, 3}), {kA, kB}, {kA, kB}},
        GroupingCase{{"TableNotFromZeroIsIgnored"}, "1", Table({14}), {kA, kB}, {Join({kA, kB})}},
        GroupingCase{{"TableOffMidFragmentCannotSplit"}, "2 ", Table({0, 3}), {kA, kB, kC}, {}},
        GroupingCase{{"TableOutOfOrderCannotSplit"}, "2 ", Table({14, 0}), {kA, kB, kC}, {}},
        GroupingCase{{"TablePastTheEndCannotSplit"}, "2 ", Table({0, 0xFFFFFFF0}), {kA, kB, kC}, {}},
        GroupingCase{{"ExtendedTableGroupsFragments"},
                     "2 ",
                     {},
                     {kA, kB, kC},
                     {Join({kA, kB}), kC},
                     Table64({0, 8 + 6 + 8 + 4})},
        GroupingCase{{"BasicTableComesFirst"},
                     "2 ",
                     Table({0, 8 + 6}),
                     {kA, kB, kC},
                     {kA, Join({kB, kC})},
                     Table64({0, 8 + 6 + 8 + 4})},
        GroupingCase{{"ExtendedTableOffMidFragmentCannotSplit"}, "2 ", {}, {kA, kB, kC}, {}, Table64({0, 5})},
        GroupingCase{
            {"ExtendedTablePastTheEndCannotSplit"}, "2 ", {}, {kA, kB, kC}, {}, Table64({0, 0xFFFFFFFFFFFFFFF0})},
        GroupingCase{{"MoreFramesThanFragmentsGivesTheFragments"}, "3 ", {}, {kA, kB}, {kA, kB}},
        GroupingCase{{"NoFragment"}, "", {}, {}, {}},
        // Without a table, more fragments than frames: a frame from each
        // fragment that opens with its compression's start marker.
        GroupingCase{{"JpegFramesByStartOfImage"},
                     "2 ",
                     {},
                     {kJ1, kA, kJ2, kB, kC},
                     {Join({kJ1, kA}), Join({kJ2, kB, kC})},
                     {},
                     kJpegBaseline},
        GroupingCase{{"JpegLsFramesByStartOfImage"}, "2 ", {}, {kJ1, kJ2, kA}, {kJ1, Join({kJ2, kA})}, {}, kJpegLs},
        GroupingCase{{"Jpeg2000FramesByCodestreamOrJp2Signature"},
                     "3 ",
                     {},
                     {Opening(kSoc, 2), kA, Opening(kJp2, 0), kB, Opening(kSoc, 6)},
                     {Join({Opening(kSoc, 2), kA}), Join({Opening(kJp2, 0), kB}), Opening(kSoc, 6)},
                     {},
                     kJpeg2000},
        GroupingCase{{"Jpeg2000TakesNoStartOfImage"},
                     "2 ",
                     {},
                     {Opening(kSoc, 2), kJ1, kA},
                     {Join({Opening(kSoc, 2), kJ1, kA})},
                     {},
                     kJpeg2000},
        GroupingCase{{"FragmentShorterThanTheMarkerContinuesItsFrame"},
                     "2 ",
                     {},
                     {Opening(kSoc, 2), Bytes{0xFF, 0x4F}, Opening(kSoc, 0)},
                     {Join({Opening(kSoc, 2), Bytes{0xFF, 0x4F}}), Opening(kSoc, 0)},
                     {},
                     kJpeg2000},
        GroupingCase{{"MoreFramesFoundThanCountedGivesTheFirst"},
                     "2 ",
                     {},
                     {kJ1, kA, kJ2, kJ3, kB},
                     {Join({kJ1, kA}), kJ2},
                     {},
                     kJpegBaseline},
        GroupingCase{{"FewerFramesFoundThanCountedGivesThoseFound"},
                     "3 ",
                     {},
                     {kJ1, kA, kB, kJ2},
                     {Join({kJ1, kA, kB}), kJ2},
                     {},
                     kJpegBaseline},
        GroupingCase{{"FirstFragmentWithoutMarkerCannotSplit"}, "2 ", {}, {kA, kJ1, kJ2}, {}, {}, kJpegBaseline},
        GroupingCase{{"RleFramesHaveNoMarker"}, "2 ", {}, {kJ1, kA, kJ2}, {}, {}, kRle},
        GroupingCase{{"TableComesBeforeMarkers"},
                     "2 ",
                     Table({0, 8 + 6 + 8 + 10}),
                     {kJ1, kJ2, kJ3},
                     {Join({kJ1, kJ2}), kJ3},
                     {},
                     kJpegBaseline},
        GroupingCase{{"OneFrameTakesEveryFragmentWhateverTheyOpenWith"},
                     "",
                     {},
                     {kJ1, kJ2},
                     {Join({kJ1, kJ2})},
                     {},
                     kJpegBaseline}),
    vesk::test::CaseName());

TEST(EncapsulatedFrames, PlainPixelDataHasNoFragments)
{
    DicomWriter w;
    w.Preamble().Add(0x7FE0, 0x0010, "OW", Fill(8, 0));
    EXPECT_EQ(ReadFrames(w).result.GetFirstMessage(), vesk::text::kBadFrames);
}

// A file cut anywhere in the fragments keeps the frames before the cut, and
// the frame that the cut falls in cannot be read; a cut before the first
// fragment leaves no frames. Nothing is read past the end.
TEST(EncapsulatedFrames, CutFilesKeepTheFramesBeforeTheCut)
{
    const DicomWriter whole = Encapsulated("2 ", Table({0, 14}), {kA, kB});
    const Bytes& bytes = whole.bytes();
    const std::size_t content = bytes.size() - (8 + 8 + 8 + 6 + 8 + 4 + 8);
    const std::size_t second = content + 8 + 8 + 8 + 6;  // where kB's item begins
    for (std::size_t cut = content; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        DicomWriter w;
        w.Raw(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        const Loaded loaded = ReadFrames(w);
        if (cut < content + 8 + 8 + 8) {
            EXPECT_TRUE(loaded.result.IsError());
        } else if (cut < second) {
            EXPECT_EQ(loaded.frames, std::vector<Bytes>{});
            EXPECT_EQ(loaded.unreadable, std::vector<int>{0});
        } else if (cut < second + 8 + 4) {
            // A cut header is the end of the items; a cut fragment stays.
            EXPECT_EQ(loaded.frames, std::vector<Bytes>{kA});
            EXPECT_EQ(loaded.unreadable, (cut < second + 8 ? std::vector<int>{} : std::vector<int>{1}));
        } else {
            EXPECT_EQ(loaded.frames, (std::vector<Bytes>{kA, kB}));
            EXPECT_EQ(loaded.unreadable, std::vector<int>{});
        }
    }
}

// A cut fragment's length is only what its header declares: reading its
// frame is refused before anything is allocated for it.
TEST(EncapsulatedFrames, CutFragmentDeclaringGigabytesAllocatesNothing)
{
    DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.5\0", 20));
    w.Header(0x7FE0, 0x0010, "OB", DicomWriter::kUndefined).Item({}).Header(0xFFFE, 0xE000, "", 0xFFFFFFF0).Raw(kA);
    const MemoryFile file(w.bytes().data(), w.bytes().size());
    CDicomFile dicom;
    ASSERT_TRUE(dicom.Load(file.path().c_str()).IsSuccess());
    vesk::CEncapsulatedFrames frames;
    ASSERT_TRUE(frames.Read(dicom.GetRoot()).IsSuccess());
    ASSERT_EQ(frames.GetFrameCount(), 1);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(frames.ReadFrame(0, bytes).GetFirstMessage(), vesk::text::kBadFragments);
    EXPECT_LT(bytes.capacity(), std::size_t{1} << 20);
}

// Debian's pydicom test files: the RLE files of two frames split into two,
// each frame opening with its RLE header (the count of segments).
TEST(EncapsulatedFrames, PydicomRleFiles)
{
    const struct {
        const char* name;
        int frames;
        std::uint32_t segments;
    } cases[] = {{"SC_rgb_rle_2frame.dcm", 2, 3}, {"SC_rgb_rle_16bit_2frame.dcm", 2, 6}, {"MR_small_RLE.dcm", 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(kPydicomFiles) + c.name;
        CDicomFile dicom;
        if (dicom.Load(path.c_str()).IsError()) GTEST_SKIP() << "python3-pydicom's test files are not installed";
        vesk::CEncapsulatedFrames frames;
        ASSERT_TRUE(frames.Read(dicom.GetRoot()).IsSuccess());
        ASSERT_EQ(frames.GetFrameCount(), c.frames);
        for (int i = 0; i < c.frames; ++i) {
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(frames.ReadFrame(i, bytes).IsSuccess());
            ASSERT_GE(bytes.size(), 64u);
            EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24,
                      c.segments);
        }
    }
}

}  // namespace
