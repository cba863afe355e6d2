// vesk_dump end to end: the built program on files written by DicomWriter,
// its stdout bytes, its stderr and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dump/messages.h"
#include "tests/child_process.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/locale_text.h"
#include "vesk/dicom/messages.h"

namespace {

using vesk::DicomWriter;
using vesk::test::ChildRun;
using vesk::test::ReadText;
using Bytes = DicomWriter::Bytes;

// Runs vesk_dump with `args`, stdin from /dev/null, stdout and stderr into
// files of `scratch`, read back into the run.
ChildRun RunDump(const vesk::test::TempDir& scratch, const std::vector<std::string>& args)
{
    vesk::test::ChildOptions options;
    options.out = (scratch.path() / "stdout").string();
    options.err = (scratch.path() / "stderr").string();
    std::vector<std::string> command{VESK_DUMP};
    command.insert(command.end(), args.begin(), args.end());
    ChildRun run = vesk::test::RunChild(command, options);
    run.out = ReadText(options.out);
    run.err = ReadText(options.err);
    return run;
}

struct FileState {
    std::string bytes;
    timespec mtime{};
};

FileState StateOf(const std::string& path)
{
    FileState state{ReadText(path), {}};
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    state.mtime = info.st_mtim;
    return state;
}

// Runs vesk_dump on `path` (plus any further arguments) and checks that it
// wrote nothing to stderr and left the file as it was.
ChildRun DumpFile(const vesk::test::TempDir& scratch, const std::string& path,
                  const std::vector<std::string>& more_args = {})
{
    const FileState before = StateOf(path);
    std::vector<std::string> args{path};
    args.insert(args.end(), more_args.begin(), more_args.end());
    ChildRun run = RunDump(scratch, args);
    const FileState after = StateOf(path);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(after.bytes == before.bytes) << path << " was changed";
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
    return run;
}

std::string Line(const char* text)
{
    return std::string(text) + "\n";
}

const std::string kExplicitLE("1.2.840.10008.1.2.1\0", 20);
const char kExplicitLELine[] = "(0002,0010) [UI]       20 31 2e 32 2e 38 34 30 2e \n";

// Preamble, "DICM" and a meta group of just the transfer syntax.
DicomWriter WithMeta(const std::string& transfer_syntax = kExplicitLE)
{
    DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", transfer_syntax);
    return w;
}

// `depth` sequences of undefined length, each in an item of the one before.
DicomWriter Nested(int depth)
{
    DicomWriter w = WithMeta();
    for (int i = 0; i < depth; ++i) w.BeginSequence(0x0040, 0xa170).BeginItem();
    for (int i = 0; i < depth; ++i) w.EndItem().EndSequence();
    return w;
}

std::string Repeat(const std::string& line, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

struct FileCase {
    const char* name;
    std::function<DicomWriter()> file;
    std::string out;
    int status;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class DumpOfFile : public testing::TestWithParam<FileCase> {};

TEST_P(DumpOfFile, PrintsExactlyTheExpectedLines)
{
    const FileCase& c = GetParam();
    vesk::test::TempDir dir;
    const std::string path = dir.Write("input.dcm", c.file());
    const ChildRun run = DumpFile(dir, path);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DumpOfFile,
    testing::Values(
        FileCase{"EmptyFile", [] { return DicomWriter(); }, "", 0},
        FileCase{"ValueLengths",
                 [] {
                     Bytes text(100, 'x');
                     for (int i = 0; i < 8; ++i)
                         text[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xf8 + i);
                     return WithMeta()
                         .Add(0x0008, 0x0016, "UI", std::string("1.2\0", 4))
                         .Add(0x0008, 0x103e, "LO", "abc")
                         .Add(0x0010, 0x0010, "PN", "")
                         .Add(0x0010, 0x4000, "LT", text)
                         .Header(0x0018, 0x0015, "CS", DicomWriter::kUndefined)
                         .Add(0x7fe0, 0x0010, "OW", Bytes{0x34, 0x12});
                 },
                 std::string(kExplicitLELine) + "(0008,0016) [UI]        4 31 2e 32 00 \n"
                                                "(0008,103e) [LO]        3 61 62 63 \n"
                                                "(0010,0010) [PN]        0 \n"
                                                "(0010,4000) [LT]      100 f8 f9 fa fb fc fd fe ff \n"
                                                "(0018,0015) [CS]       -1 \n"
                                                "(7fe0,0010) [OW]        2 34 12 \n",
                 0},
        FileCase{"VRTexts",
                 [] {
                     return WithMeta()
                         .Add(0x0008, 0x0054, "AE", "VESK")
                         .Add(0x0009, 0x0010, "OF", Bytes{0x01, 0x02})  // not a VR text of the table
                         .Add(0x0009, 0x1001, "UN", Bytes{0x7f})
                         .Add(0x0029, 0x0010, "UT", "ut");
                 },
                 std::string(kExplicitLELine) + "(0008,0054) [AE]        4 56 45 53 4b \n"
                                                "(0009,0010) [UN]        2 01 02 \n"
                                                "(0009,1001) [UN]        1 7f \n"
                                                "(0029,0010) [UT]        2 75 74 \n",
                 0},
        FileCase{"ListOrderByGroupThenCreationLaterValueWins",
                 [] {
                     return WithMeta()
                         .Add(0x0010, 0x0010, "PN", "A")
                         .Add(0x0008, 0x0020, "DA", "1")
                         .Add(0x0008, 0x0010, "SH", "2")
                         .Add(0x0010, 0x0010, "PN", "BC");
                 },
                 std::string(kExplicitLELine) + "(0008,0020) [DA]        1 31 \n"
                                                "(0008,0010) [SH]        1 32 \n"
                                                "(0010,0010) [PN]        2 42 43 \n",
                 0},
        FileCase{"SequenceTwoItemsNestedAndEmptyItem",
                 [] {
                     return WithMeta()
                         .BeginSequence(0x0008, 0x1140)
                         .BeginItem()
                         .Add(0x0008, 0x1150, "UI", std::string("1.2\0", 4))
                         .BeginSequence(0x0040, 0xa170)
                         .BeginItem()
                         .Add(0x0008, 0x0100, "SH", "X1")
                         .EndItem()
                         .EndSequence()
                         .EndItem()
                         .BeginItem()
                         .Add(0x0008, 0x1155, "UI", std::string("1.3\0", 4))
                         .EndItem()
                         .BeginItem()
                         .EndItem()
                         .EndSequence()
                         .Add(0x0010, 0x0010, "PN", "AB");
                 },
                 std::string(kExplicitLELine) + "(0008,1140) [SQ]       -1 \n"
                                                "(0008,1150) [UI]        4 31 2e 32 00 \n"
                                                "(0040,a170) [SQ]       -1 \n"
                                                "(0008,0100) [SH]        2 58 31 \n"
                                                "(0008,1155) [UI]        4 31 2e 33 00 \n"
                                                "(0010,0010) [PN]        2 41 42 \n",
                 0},
        FileCase{"SequenceOfDefinedLength",
                 [] {
                     // Items of 8 + 12 and of 8 bytes: 28 in all.
                     return WithMeta()
                         .OpenSequence(0x0008, 0x1140)
                         .OpenItem()
                         .Add(0x0008, 0x1150, "UI", std::string("1.2\0", 4))
                         .Close()
                         .OpenItem()
                         .Close()
                         .Close()
                         .Add(0x0010, 0x0010, "PN", "AB");
                 },
                 std::string(kExplicitLELine) + "(0008,1140) [SQ]       28 fe ff 00 e0 0c 00 00 00 \n"
                                                "(0008,1150) [UI]        4 31 2e 32 00 \n"
                                                "(0010,0010) [PN]        2 41 42 \n",
                 0},
        FileCase{"EncapsulatedPixelData",
                 [] {
                     return WithMeta(std::string("1.2.840.10008.1.2.4.50\0", 22))
                         .AddU16(0x0028, 0x0010, 16)
                         .BeginSequence(0x7fe0, 0x0010, "OB")
                         .Item({})  // offset table
                         .Item({0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 4, 5, 6})
                         .Item({0xaa, 0xbb, 0xcc})
                         .EndSequence()
                         .Add(0xfffc, 0xfffc, "OB", Bytes{0, 0});
                 },
                 "(0002,0010) [UI]       22 31 2e 32 2e 38 34 30 2e \n"
                 "(0028,0010) [US]        2 10 00 \n"
                 "(7fe0,0010) [OB]       -1 \n"
                 "(fffe,e000) [UN]        3 aa bb cc \n"
                 "(fffe,e0dd) [UN]        0 \n"
                 "(fffc,fffc) [OB]        2 00 00 \n",
                 0},
        FileCase{"NoPrefixIsImplicitVR",
                 [] {
                     return DicomWriter(false)
                         .Add(0x0008, 0x0016, "UI", std::string("1.2\0", 4))
                         .Add(0x0009, 0x1001, "UN", Bytes{0x01, 0x02})
                         .Add(0x0010, 0x0010, "PN", "AB");
                 },
                 "(0008,0016) [UI]        4 31 2e 32 00 \n"
                 "(0009,1001) [UN]        2 01 02 \n"
                 "(0010,0010) [PN]        2 41 42 \n",
                 0},
        FileCase{"TruncatedValueReportedFirst",
                 [] { return WithMeta().Add(0x0010, 0x0010, "PN", "AB").Header(0x0010, 0x0020, "LO", 10).Raw("ABCD"); },
                 Line(vesk::text::kBrokenTag) + "(0010,0020) [11]       10(       4)  41 42 43 44 \n" +
                     kExplicitLELine + "(0010,0010) [PN]        2 41 42 \n",
                 0},
        FileCase{"ParseFailurePrintsOnlyItsMessage",
                 [] {
                     return WithMeta()
                         .Add(0x0008, 0x0016, "UI", std::string("1.2\0", 4))
                         .BeginSequence(0x0008, 0x1140)
                         .Add(0x0008, 0x1150, "UI", std::string("1.2\0", 4));
                 },
                 Line(vesk::text::kNoItemDelimiter), 1},
        FileCase{"Nesting256Deep", [] { return Nested(256); },
                 kExplicitLELine + Repeat("(0040,a170) [SQ]       -1 \n", 256), 0},
        FileCase{"Nesting257DeepFails", [] { return Nested(257); }, Line(vesk::text::kNestingTooDeep), 1}),
    vesk::test::CaseName());

// The user's text on standard output, as for every failure; what failed in
// detail on standard error.
TEST(DumpFailureTest, DataSetThatCannotBeInflatedSaysWhyOnStandardError)
{
    vesk::test::TempDir dir;
    DicomWriter w(true);
    w.Preamble().Add(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1.99").Raw(Bytes(16, 0xFF));
    const ChildRun run = RunDump(dir, {dir.Write("a.dcm", w)});
    EXPECT_EQ(run.out, Line(vesk::text::kInflateFailed));
    EXPECT_EQ(run.err.rfind("vesk_dump: Deflated Explicit VR Little Endian data set: the stream is corrupt", 0), 0u)
        << run.err;
    EXPECT_EQ(run.status, 1);
}

TEST(DumpArgumentsTest, NoArgumentPrintsUsage)
{
    vesk::test::TempDir dir;
    const ChildRun run = RunDump(dir, {});
    EXPECT_EQ(run.out, Line(vesk::text::kDumpUsage));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
}

TEST(DumpArgumentsTest, OnlyTheFirstArgumentIsRead)
{
    vesk::test::TempDir dir;
    const std::string path = dir.Write("a.dcm", WithMeta().Add(0x0010, 0x0010, "PN", "AB"));
    const ChildRun run = DumpFile(dir, path, {(dir.path() / "missing.dcm").string(), "-h"});
    EXPECT_EQ(run.out, std::string(kExplicitLELine) + "(0010,0010) [PN]        2 41 42 \n");
    EXPECT_EQ(run.status, 0);
}

TEST(DumpArgumentsTest, PathThatCannotBeOpened)
{
    vesk::test::TempDir dir;
    for (const std::string& path : {(dir.path() / "missing.dcm").string(), dir.path().string()}) {
        SCOPED_TRACE(path);
        const ChildRun run = RunDump(dir, {path});
        EXPECT_EQ(run.out, Line(vesk::text::kOpenFailed));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 1);
    }
}

// Files whose size says nothing of what they hold (procfs reports 0) dump as
// a copy of them with the right size does.
TEST(DumpArgumentsTest, FileOfUnknownSizeDumpsAsItsCopy)
{
    vesk::test::TempDir dir;
    const std::string source = "/proc/version";
    const std::string copy = (dir.path() / "version").string();
    std::ofstream(copy, std::ios::binary) << ReadText(source);
    ASSERT_FALSE(ReadText(copy).empty());
    const ChildRun of_copy = RunDump(dir, {copy});
    const ChildRun of_proc = RunDump(dir, {source});
    EXPECT_EQ(of_proc.out, of_copy.out);
    EXPECT_EQ(of_proc.status, of_copy.status);
    // The text is one value that runs past the end: one broken record.
    std::size_t reports = 0;
    for (std::size_t at = of_proc.out.find(vesk::text::kBrokenTag); at != std::string::npos;
         at = of_proc.out.find(vesk::text::kBrokenTag, at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << of_proc.out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

TEST(DumpSampleTest, BundledPhantom)
{
    vesk::test::TempDir dir;
    const ChildRun run = DumpFile(dir, VESK_SAMPLE);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.out);
    // 6 meta elements, 5 of group 0008 and the sequence with 2 in its item,
    // 2 of 0010, 1 of 0018, 1 of 0020, 12 of 0028 and the pixel data.
    ASSERT_EQ(lines.size(), 31u) << run.out;
    EXPECT_EQ(lines.front(), "(0002,0000) [UL]        4 94 00 00 00 \n");
    // The item is 8 + 26 and 8 + 30 bytes long, 72 (0x48); with its header 80.
    const std::vector<std::string> sequence{
        "(0008,1140) [SQ]       80 fe ff 00 e0 48 00 00 00 \n",
        "(0008,1150) [UI]       26 31 2e 32 2e 38 34 30 2e \n",
        "(0008,1155) [UI]       30 31 2e 32 2e 38 32 36 2e \n",
        "(0010,0010) [PN]       10 50 48 41 4e 54 4f 4d 5e \n",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.begin() + 15), sequence);
    // 256 x 256 pixels of 2 bytes; the top-left corners are air, -1000 (0xfc18).
    EXPECT_EQ(lines.back(), "(7fe0,0010) [OW]   131072 18 fc 18 fc 18 fc 18 fc \n");
}

}  // namespace

// --text: a line per element and per item, indented by nesting; the same
// file and failures as the default form, its texts in UTF-8.
TEST(DumpTextTest, ElementsAndItemsIndentedByNesting)
{
    vesk::test::TempDir dir;
    DicomWriter w = WithMeta();
    w.Add(0x0008, 0x0005, "CS", "ISO_IR 100");
    w.BeginSequence(0x0008, 0x1140).BeginItem().Add(0x0008, 0x1150, "UI", std::string("1.2\0", 4)).EndItem();
    w.BeginItem().EndItem().EndSequence();
    w.Add(0x0010, 0x0010, "PN", "M\xFCller^Hans ");
    w.Add(0x0028, 0x0010, "US", Bytes{0x00, 0x02});
    w.Add(0x7FE0, 0x0010, "OW", Bytes(8, 0));
    const std::string path = dir.Write("a.dcm", w);
    const std::string expected =
        "(0002,0010) UI  1  Transfer Syntax UID  1.2.840.10008.1.2.1\n"
        "(0008,0005) CS  1  Specific Character Set  ISO_IR 100\n"
        "(0008,1140) SQ  1  Referenced Image Sequence\n"
        "  (fffe,e000) Item #1\n"
        "    (0008,1150) UI  1  Referenced SOP Class UID  1.2\n"
        "  (fffe,e000) Item #2\n"
        "(0010,0010) PN  1  Patient's Name  M\xC3\xBCller^Hans\n"
        "(0028,0010) US  1  Rows  512\n"
        "(7fe0,0010) OW  1  Pixel Data  (8 bytes)\n";
    for (const char* option : {"--text", "-t"}) {
        SCOPED_TRACE(option);
        const ChildRun run = RunDump(dir, {option, path});
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
    const ChildRun after_dashes = RunDump(dir, {"--text", "--", path});
    EXPECT_EQ(after_dashes.out, expected);
}

TEST(DumpTextTest, MessagesAreUtf8)
{
    vesk::test::TempDir dir;
    const auto utf8 = [](const char* sjis) { return vesk::CLocaleText::Utf8()(sjis) + "\n"; };
    const ChildRun no_file = RunDump(dir, {"--text"});
    EXPECT_EQ(no_file.out, utf8(vesk::text::kDumpUsage));
    EXPECT_EQ(no_file.status, 1);
    const ChildRun missing = RunDump(dir, {"-t", (dir.path() / "missing.dcm").string()});
    EXPECT_EQ(missing.out, utf8(vesk::text::kOpenFailed));
    EXPECT_EQ(missing.status, 1);
    // A value the file cuts short: reported before the dump, as in the default form.
    DicomWriter w = WithMeta();
    w.Header(0x0010, 0x0010, "PN", 10).Raw("AB");
    const ChildRun cut = RunDump(dir, {"--text", dir.Write("cut.dcm", w)});
    EXPECT_EQ(cut.out.rfind(utf8(vesk::text::kBrokenTag), 0), 0u) << cut.out;
    EXPECT_EQ(cut.status, 0);
}
