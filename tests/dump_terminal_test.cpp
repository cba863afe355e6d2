// vesk_dump's command line and its standard output as a user meets them: the
// arguments it takes, its texts in a UTF-8 terminal and as Shift-JIS bytes
// in a pipe, and what it does when the output cannot be written.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "dump/messages.h"
#include "tests/child_process.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/messages.h"

namespace {

using vesk::DicomWriter;
using vesk::test::ChildOptions;
using vesk::test::ChildRun;
using vesk::test::Into;

// Where the child's standard output goes.
enum class Output { Pipe, Terminal, FullDevice };

// Runs vesk_dump with `args` and LANG=C.UTF-8, its standard error read into
// the run. `keep` bytes of the output are read before the reading end is
// closed (all of it by default).
ChildRun RunDump(const std::vector<std::string>& args, Output output, std::size_t keep = std::string::npos)
{
    ChildOptions options;
    options.out_into = output == Output::Pipe ? Into::Text : output == Output::Terminal ? Into::Terminal : Into::File;
    options.out = "/dev/full";  // for Output::FullDevice
    options.keep_out = keep;
    options.err_into = Into::Text;
    options.env = {"LANG=C.UTF-8"};
    options.unset = {"LC_ALL", "LC_CTYPE", "VESK_ENCODING"};
    std::vector<std::string> command{VESK_DUMP};
    command.insert(command.end(), args.begin(), args.end());
    return vesk::test::RunChild(command, options);
}

std::string Line(const char* text)
{
    return std::string(text) + "\n";
}

class DumpCommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        DicomWriter w;
        w.Preamble().Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1\0", 20));
        w.Add(0x0010, 0x0010, "PN", "AB");
        good = dir.Write("a.dcm", w);
        dashed = dir.Write("-x.dcm", w);
    }

    vesk::test::TempDir dir;
    std::string good;
    std::string dashed;
};

const char kGoodDump[] =
    "(0002,0010) [UI]       20 31 2e 32 2e 38 34 30 2e \n"
    "(0010,0010) [PN]        2 41 42 \n";

struct ArgumentCase : vesk::test::NamedCase {
    // The arguments; "GOOD" and "DASHED" stand for the test files.
    std::vector<std::string> args;
    std::string out;
    int status;
};

class DumpArguments : public DumpCommandLine, public testing::WithParamInterface<ArgumentCase> {};

// In a pipe every text is the Shift-JIS bytes, and only a lone --help or
// --version is more than a file name.
TEST_P(DumpArguments, GiveTheseBytesAndStatus)
{
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(a == "GOOD" ? good : a == "DASHED" ? dashed : a);
    const ChildRun run = RunDump(args, Output::Pipe);
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Pipe, DumpArguments,
    testing::Values(ArgumentCase{{"None"}, {}, Line(vesk::text::kDumpUsage), 1},
                    ArgumentCase{{"Help"}, {"--help"}, Line(vesk::text::kDumpHelp), 0},
                    ArgumentCase{{"Version"}, {"--version"}, "vesk_dump " VESK_VERSION "\n", 0},
                    ArgumentCase{{"File"}, {"GOOD"}, kGoodDump, 0},
                    ArgumentCase{{"DashedFileAfterEndOfOptions"}, {"--", "DASHED"}, kGoodDump, 0},
                    ArgumentCase{{"DashedFile"}, {"DASHED"}, kGoodDump, 0},
                    ArgumentCase{{"EndOfOptionsAlone"}, {"--"}, Line(vesk::text::kDumpUsage), 1},
                    ArgumentCase{
                        {"HelpIsAFileNameBeforeAnother"}, {"--help", "GOOD"}, Line(vesk::text::kOpenFailed), 1},
                    ArgumentCase{{"OnlyTheFirstOfTwoFiles"}, {"GOOD", "--help"}, kGoodDump, 0},
                    ArgumentCase{{"UnknownOptionIsAFileName"}, {"-h"}, Line(vesk::text::kOpenFailed), 1}),
    vesk::test::CaseName());

// On a UTF-8 terminal the texts are UTF-8; the dump lines are the same.
TEST_F(DumpCommandLine, TextsInATerminalAreInItsCharacterSet)
{
    const struct {
        std::vector<std::string> args;
        std::string shown;
        int status;
    } cases[] = {
        {{}, "DICOMファイルを指定して\r\n", 1},
        {{(dir.path() / "missing.dcm").string()}, "ファイルのオープンに失敗しました\r\n", 1},
    };
    for (const auto& c : cases) {
        const ChildRun run = RunDump(c.args, Output::Terminal);
        EXPECT_EQ(run.out, c.shown);
        EXPECT_EQ(run.status, c.status);
    }
    const ChildRun help = RunDump({"--help"}, Output::Terminal);
    EXPECT_EQ(help.out.rfind("使い方: vesk_dump [--text | -t] [--] ファイル\r\n", 0), 0u) << help.out;
    EXPECT_EQ(help.status, 0);

    // A value cut short: its report is converted too, the dump lines stay.
    DicomWriter cut;
    cut.Preamble().Add(0x0008, 0x0016, "UI", "12").Header(0x0010, 0x0020, "LO", 100).Raw("ABC");
    const ChildRun report = RunDump({dir.Write("cut.dcm", cut)}, Output::Terminal);
    EXPECT_EQ(report.out,
              "[壊れたタグ]\r\n(0010,0020) [11]      100(       3)  41 42 43 \r\n(0008,0016) [UI]        2 31 32 \r\n");
    EXPECT_EQ(report.status, 0);
}

// Output that cannot be written is a failure, said on standard error; a
// reader that stops early ends the dump as pipes end programs, quietly.
TEST_F(DumpCommandLine, OutputThatCannotBeWritten)
{
    const ChildRun full = RunDump({good}, Output::FullDevice);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "vesk_dump: No space left on device\n");

    DicomWriter big;
    big.Preamble();
    for (std::uint16_t e = 1; e < 0x4000; ++e) big.Add(0x0009, e, "LO", "ABCDEFGH");
    const ChildRun closed = RunDump({dir.Write("big.dcm", big)}, Output::Pipe, 64);
    EXPECT_EQ(closed.signal, SIGPIPE);
    EXPECT_EQ(closed.err, "");
}

}  // namespace
