// vesk_dump's command line and its standard output as a user meets them: the
// arguments it takes, its texts in a UTF-8 terminal and as Shift-JIS bytes
// in a pipe, and what it does when the output cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "dicom/messages.h"
#include "dump/messages.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"

namespace {

using vesk::DicomWriter;

// Where the child's standard output goes.
enum class Output { Pipe, Terminal, FullDevice };

struct ChildRun {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1
    int signal = 0;   // the signal that ended it, or 0
};

// Reads what arrives on `fd` until it closes, for at most 10 s, or until
// `limit` bytes have arrived.
std::string Drain(int fd, std::size_t limit = std::string::npos)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (text.size() < limit && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;  // closed; a terminal reports its end as an error
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs vesk_dump with `args` and LANG=C.UTF-8. `keep` bytes of the output
// are read before the reading end is closed (all of it by default).
ChildRun RunDump(const std::vector<std::string>& args, Output output, std::size_t keep = std::string::npos)
{
    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    if (::pipe(err_pipe) != 0) return {};
    int terminal = -1;
    pid_t pid = -1;
    if (output == Output::Terminal) {
        pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    } else {
        if (output == Output::Pipe && ::pipe(out_pipe) != 0) return {};
        pid = ::fork();
    }
    if (pid == 0) {
        // The child keeps no reading end: a reader gone must mean no reader.
        ::close(err_pipe[0]);
        if (output == Output::Pipe) {
            ::close(out_pipe[0]);
            ::dup2(out_pipe[1], 1);
        }
        if (output == Output::FullDevice) ::dup2(::open("/dev/full", O_WRONLY), 1);
        ::dup2(err_pipe[1], 2);
        ::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(VESK_DUMP)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
        ::unsetenv("VESK_ENCODING");
        ::execv(VESK_DUMP, argv.data());
        ::_exit(127);
    }
    ::close(err_pipe[1]);
    ChildRun run;
    if (output == Output::Pipe) {
        ::close(out_pipe[1]);
        run.out = Drain(out_pipe[0], keep);
        ::close(out_pipe[0]);
    } else if (output == Output::Terminal) {
        run.out = Drain(terminal, keep);
    }
    run.err = Drain(err_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (terminal >= 0) ::close(terminal);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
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
    EXPECT_EQ(help.out.rfind("使い方: vesk_dump [--] ファイル\r\n", 0), 0u) << help.out;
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
