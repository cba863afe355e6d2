// vesk_dump on files that change under it: a file that grows right after it
// is opened, or all the while it is read, dumps as it was when opened; a path
// that turns into a FIFO between any check and the open never blocks the
// program.
//
// The growth right after the open comes from grow_after_fstat (preloaded):
// the first fstat of the file appends prepared bytes to it, so the program
// has the file's size from before they came and reads after they came. For
// a file that keeps growing, the same fstat returns only once another
// writer has appended to it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.h"
#include "tests/named_case.h"
#include "tests/temp_dir.h"
#include "tests/test_support.h"
#include "tools/dicom_writer.h"
#include "vesk/dicom/messages.h"

namespace {

using vesk::DicomWriter;
using vesk::test::ChildOptions;
using vesk::test::ChildRun;
using vesk::test::NewFile;
using vesk::test::ReadBytes;
using vesk::test::ReadText;
using vesk::test::RunChild;
using vesk::test::TempDir;
using Bytes = DicomWriter::Bytes;

// Far longer than any dump here takes; a run still going then is stuck.
constexpr std::chrono::seconds kRunDeadline{20};
// The same for the many runs on a path that is at times a FIFO, where one
// stuck run is stuck for good.
constexpr std::chrono::seconds kFifoRunDeadline{5};

struct DumpResult {
    int status = -1;  // -1 when vesk_dump did not exit by itself
    bool timed_out = false;
    std::string out;
};

// vesk_dump on `path`, its standard output into a file of `scratch`, the
// library's texts as it holds them; `env` is added to its environment. A
// run is killed at `deadline`.
DumpResult DumpOf(const TempDir& scratch, const std::string& path, std::vector<std::string> env = {},
                  std::chrono::milliseconds deadline = kRunDeadline)
{
    ChildOptions options;
    options.out = (scratch.path() / "dump.out").string();
    options.env = std::move(env);
    options.env.emplace_back("VESK_ENCODING=");
    options.deadline = deadline;
    options.deadline_fails = false;
    const ChildRun run = RunChild({VESK_DUMP, path}, options);
    return {run.status, run.timed_out, ReadText(options.out)};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// Line `i` of `lines` and the one after it, for a message.
std::string LinesAt(const std::vector<std::string>& lines, std::size_t i)
{
    if (i >= lines.size()) return "(no more lines)";
    return "\"" + lines[i] + (i + 1 < lines.size() ? "\" then \"" + lines[i + 1] + "\"" : "\"");
}

// Two dumps are the same; else where they first differ, without printing
// dumps of thousands of lines whole.
testing::AssertionResult SameDump(const std::string& actual, const std::string& expected)
{
    if (actual == expected) return testing::AssertionSuccess();
    const std::vector<std::string> a = Lines(actual);
    const std::vector<std::string> e = Lines(expected);
    std::size_t i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
    return testing::AssertionFailure() << a.size() << " lines instead of " << e.size() << "; from line " << i + 1
                                       << ": " << LinesAt(a, i) << " instead of " << LinesAt(e, i);
}

// A small file: preamble, the transfer syntax and a few elements; a bare
// implicit-VR data set of the same elements without group 0002.
DicomWriter SmallFile(bool explicit_vr)
{
    DicomWriter w = NewFile(explicit_vr);
    if (explicit_vr) w.Add(0x0002, 0x0010, "UI", std::string("1.2.840.10008.1.2.1") + '\0');
    w.Add(0x0008, 0x0060, "CS", "OT");
    w.Add(0x0010, 0x0010, "PN", "DOE^JANE");
    w.Add(0x0010, 0x0020, "LO", "ID42");
    return w;
}

void FewElements(DicomWriter& w)
{
    w.Add(0x0010, 0x0030, "DA", "20240101");
    w.Add(0x0010, 0x0040, "CS", "F ");
    w.Add(0x0020, 0x000D, "UI", std::string("1.2.3.4.5") + '\0');
}

// Elements of group 0011 with values of 2 to 64 bytes and a sequence of two
// items among them, `size` bytes or a little more.
void Pile(DicomWriter& w, std::size_t size)
{
    const std::size_t start = w.bytes().size();
    for (std::uint16_t element = 0x1000; w.bytes().size() - start < size; ++element) {
        if (element == 0x1020) {
            w.BeginSequence(0x0011, element);
            for (const char* code : {"CODE01", "CODE02"}) w.BeginItem().Add(0x0008, 0x0100, "SH", code).EndItem();
            w.EndSequence();
            continue;
        }
        const std::size_t length = 2 + 2 * (element % 32);
        w.Add(0x0011, element, "LO", std::string(length, static_cast<char>('a' + element % 26)));
    }
}

// --- Growth right after the open --------------------------------------------

struct GrowCase : vesk::test::NamedCase {
    bool explicit_vr;
    // What follows SmallFile's elements in the file as it is opened.
    std::function<void(DicomWriter&)> tail;
    // What is appended right after vesk_dump has taken the file's size,
    // less its last `cut` bytes.
    std::function<void(DicomWriter&)> appended;
    std::size_t cut;
};

// The environment under which the first fstat of `path` does `what`,
// "VESK_GROW_APPEND=file" or "VESK_GROW_AWAIT_BYTES=n".
std::vector<std::string> GrowEnv(const std::string& path, const std::string& what)
{
    std::vector<std::string> env{"LD_PRELOAD=" VESK_GROW_SHIM, "VESK_GROW_PATH=" + path, what};
#ifdef VESK_SANITIZED
    // The preloaded library comes before the sanitizer's runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                  "verify_asan_link_order=0");
#endif
    return env;
}

class HostileGrowing : public testing::TestWithParam<GrowCase> {};

TEST_P(HostileGrowing, DumpIsOfTheFileAsOpened)
{
    const GrowCase& c = GetParam();
    TempDir dir;
    DicomWriter file = SmallFile(c.explicit_vr);
    c.tail(file);
    DicomWriter more(c.explicit_vr);
    c.appended(more);
    ASSERT_GT(more.bytes().size(), c.cut);
    const Bytes appended(more.bytes().begin(), more.bytes().end() - static_cast<std::ptrdiff_t>(c.cut));
    DicomWriter appended_file;
    appended_file.Raw(appended);

    const std::string original = dir.Write("original.dcm", file);
    const std::string grown = dir.Write("grown.dcm", file);
    const std::string append = dir.Write("appended.bin", appended_file);
    const DumpResult as_opened = DumpOf(dir, original);
    ASSERT_FALSE(as_opened.timed_out);
    ASSERT_FALSE(as_opened.out.empty());

    const DumpResult run = DumpOf(dir, grown, GrowEnv(grown, "VESK_GROW_APPEND=" + append));
    Bytes after = file.bytes();
    after.insert(after.end(), appended.begin(), appended.end());
    const Bytes bytes = ReadBytes(grown);
    ASSERT_TRUE(bytes == after) << "the file has " << bytes.size() << " bytes, not " << after.size()
                                << ": it did not grow at vesk_dump's fstat of it";
    EXPECT_FALSE(run.timed_out) << "vesk_dump did not end by itself";
    EXPECT_EQ(run.status, as_opened.status);
    EXPECT_TRUE(SameDump(run.out, as_opened.out));
}

std::vector<GrowCase> GrowCases()
{
    auto nothing = [](DicomWriter&) {};
    return {
        {{"FewElements"}, true, nothing, FewElements, 0},
        {{"FewElementsImplicit"}, false, nothing, FewElements, 0},
        {{"TenKilobytesOfElements"}, true, nothing, [](DicomWriter& w) { Pile(w, 10 * 1024); }, 0},
        // More than the reader's stream buffer holds.
        {{"ValueLargerThanTheReadBuffer"},
         true,
         nothing,
         [](DicomWriter& w) { w.Add(0x7FE0, 0x0010, "OB", Bytes(256 * 1024, 0x5A)); },
         0},
        // A header whose 4-byte length has 2 bytes.
        {{"LongLengthCutShort"}, true, nothing, [](DicomWriter& w) { w.Header(0x0011, 0x1010, "OB", 16); }, 2},
        // A whole header, none of the 8 bytes it declares.
        {{"HeaderWithoutItsValueImplicit"}, false, nothing, [](DicomWriter& w) { w.Header(0x0010, 0x0030, "", 8); }, 0},
        // The file as opened ends 3 bytes into a value of 8; the rest of it
        // and another element come after.
        {{"ValueCutAtTheOpen"},
         true,
         [](DicomWriter& w) { w.Header(0x0010, 0x0030, "DA", 8).Raw("202"); },
         [](DicomWriter& w) { w.Raw("40101").Add(0x0010, 0x0040, "CS", "F "); },
         0},
    };
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileGrowing, testing::ValuesIn(GrowCases()), vesk::test::CaseName());

// --- Growth all the while --------------------------------------------------

// Appends elements (0011,1000), (0011,1001), ... of 8-byte LO values, one
// write each, from a thread of its own until stopped or kMaxElements are
// written. Each tag is new, and later than any before it, so the dump lists
// them in the order written.
class Appender {
public:
    static constexpr std::size_t kMaxElements = std::size_t{1} << 18;  // 4 MB
    static constexpr std::size_t kElementSize = 16;

    explicit Appender(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)), open_error_(errno)
    {
        if (fd_ >= 0) thread_ = std::thread([this] { Run(); });
    }
    ~Appender()
    {
        Stop();
        if (fd_ >= 0) ::close(fd_);
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    std::size_t Written() const { return written_; }
    bool Failed() const { return fd_ < 0 || error_ != 0; }
    // errno of the failed open or write.
    int Error() const { return fd_ < 0 ? open_error_ : error_.load(); }
    // Ends the appending; returns how many elements were written.
    std::size_t Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return written_;
    }

private:
    void Run()
    {
        constexpr std::size_t kPerGroup = 0x10000 - 0x1000;
        for (std::size_t i = 0; !stop_ && i < kMaxElements; ++i) {
            char value[16];
            std::snprintf(value, sizeof value, "%08zu", i);
            DicomWriter w;
            w.Add(static_cast<std::uint16_t>(0x0011 + 2 * (i / kPerGroup)),
                  static_cast<std::uint16_t>(0x1000 + i % kPerGroup), "LO", value);
            if (w.bytes().size() != kElementSize ||
                ::write(fd_, w.bytes().data(), w.bytes().size()) != static_cast<ssize_t>(kElementSize)) {
                error_ = errno ? errno : EIO;
                return;
            }
            written_ = i + 1;
        }
    }

    int fd_;
    int open_error_;
    std::atomic<bool> stop_{false};
    std::atomic<int> error_{0};
    std::atomic<std::size_t> written_{0};
    std::thread thread_;
};

// Whether `out` is what vesk_dump prints for a prefix of a file that
// began as the file dumped as `first` and whose whole dump is `whole`: at
// most the report of an element cut by the end of that prefix, printed while
// the file is read, then all of `first` and the lines of `whole` after it up
// to the one of the cut element. `shown` is how many lines follow `first`.
testing::AssertionResult IsDumpOfAPrefix(const std::string& out, const std::string& first, const std::string& whole,
                                         std::size_t* shown)
{
    *shown = 0;
    std::vector<std::string> lines = Lines(out);
    std::string cut_report;
    if (!lines.empty() && lines[0] == vesk::text::kBrokenTag) {
        if (lines.size() < 2) return testing::AssertionFailure() << "a report head without its record";
        cut_report = lines[1];
        lines.erase(lines.begin(), lines.begin() + 2);
    }
    const std::vector<std::string> first_lines = Lines(first);
    const std::vector<std::string> whole_lines = Lines(whole);
    std::size_t i = 0;
    while (i < lines.size() && i < whole_lines.size() && lines[i] == whole_lines[i]) ++i;
    if (i < lines.size())
        return testing::AssertionFailure()
               << "after " << (cut_report.empty() ? "no report" : "one report") << ", dump line " << i + 1 << " of "
               << lines.size() << ": " << LinesAt(lines, i) << ", the whole file's " << LinesAt(whole_lines, i);
    if (i < first_lines.size())
        return testing::AssertionFailure()
               << "the dump has " << i << " lines, the file as written " << first_lines.size();
    *shown = i - first_lines.size();
    if (cut_report.empty()) return testing::AssertionSuccess();
    // "(gggg,eeee)" of the report and of the cut element's line.
    const std::string next = i < whole_lines.size() ? whole_lines[i] : "";
    if (cut_report.size() >= 11 && next.size() >= 11 && strncasecmp(cut_report.c_str(), next.c_str(), 11) == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the report \"" << cut_report
                                       << "\" is not of the element after the last one shown, \"" << next << "\"";
}

TEST(HostileGrowingWhileRead, DumpIsOfTheFileAsOpened)
{
    TempDir dir;
    const DicomWriter file = SmallFile(true);
    const DumpResult as_written = DumpOf(dir, dir.Write("original.dcm", file));
    ASSERT_EQ(as_written.status, 0);
    const std::string path = dir.Write("growing.dcm", file);

    Appender appender(path);
    // The file is growing before vesk_dump starts, and vesk_dump reads it
    // only once it has grown by kAwaited elements after its size was taken.
    constexpr std::size_t kAwaited = 64;
    const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
    ASSERT_FALSE(appender.Failed()) << std::strerror(appender.Error());
    while (appender.Written() == 0 && !appender.Failed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GT(appender.Written(), 0u);
    const DumpResult run =
        DumpOf(dir, path, GrowEnv(path, "VESK_GROW_AWAIT_BYTES=" + std::to_string(kAwaited * Appender::kElementSize)));
    const std::size_t appended = appender.Stop();
    ASSERT_FALSE(appender.Failed()) << std::strerror(appender.Error());

    EXPECT_FALSE(run.timed_out) << "vesk_dump did not end by itself";
    EXPECT_EQ(run.status, 0);
    const DumpResult whole = DumpOf(dir, path);
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(whole.out.compare(0, as_written.out.size(), as_written.out), 0);
    ASSERT_EQ(Lines(whole.out).size(), Lines(as_written.out).size() + appended);
    std::size_t shown = 0;
    EXPECT_TRUE(IsDumpOfAPrefix(run.out, as_written.out, whole.out, &shown));
    // The elements awaited came after the ones the dump has.
    EXPECT_LE(shown + kAwaited, appended) << "the file did not grow after vesk_dump had taken its size";
    std::printf("%zu of %zu elements appended were in the dump\n", shown, appended);
}

// --- A FIFO in the place of a file ---------------------------------------

// Puts a new link to `from` in the place of `to` with one rename, so that
// `to` always names one file or the other.
bool Replace(const std::string& from, const std::string& spare, const std::string& to)
{
    return ::link(from.c_str(), spare.c_str()) == 0 && ::rename(spare.c_str(), to.c_str()) == 0;
}

TEST(HostileFifo, PathSwappedWithAFifoNeverBlocksTheOpen)
{
    constexpr int kRuns = 300;
    // Runs after this many stuck ones would only add their deadlines.
    constexpr std::size_t kEnoughBlocked = 5;
    TempDir dir;
    const std::string regular = dir.Write("regular.dcm", SmallFile(true));
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string path = (dir.path() / "swapped.dcm").string();
    const std::string spare = (dir.path() / "spare").string();

    const DumpResult of_file = DumpOf(dir, regular);
    ASSERT_FALSE(of_file.timed_out);
    ASSERT_EQ(of_file.status, 0);
    const DumpResult of_fifo = DumpOf(dir, fifo);
    ASSERT_FALSE(of_fifo.timed_out) << "vesk_dump blocked on a FIFO that was one all along";
    ASSERT_EQ(of_fifo.status, 1);
    ASSERT_EQ(of_fifo.out, std::string(vesk::text::kOpenFailed) + "\n");

    ASSERT_TRUE(Replace(regular, spare, path)) << std::strerror(errno);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::atomic<int> swap_error{0};
    std::thread swapper([&] {
        while (!stop) {
            for (const std::string* from : {&fifo, &regular}) {
                if (!Replace(*from, spare, path)) {
                    swap_error = errno;
                    return;
                }
                ++swaps;
            }
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
    while (swaps == 0 && swap_error == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();

    int opened = 0;
    int refused = 0;
    std::vector<int> blocked;
    std::vector<std::string> other;
    for (int i = 0; i < kRuns && swap_error == 0 && blocked.size() < kEnoughBlocked; ++i) {
        const DumpResult run = DumpOf(dir, path, {}, kFifoRunDeadline);
        if (run.timed_out) {
            blocked.push_back(i);
        } else if (run.status == of_file.status && run.out == of_file.out) {
            ++opened;
        } else if (run.status == of_fifo.status && run.out == of_fifo.out) {
            ++refused;
        } else {
            other.push_back("run " + std::to_string(i) + ": status " + std::to_string(run.status) + ", " +
                            std::to_string(run.out.size()) + " bytes out");
        }
    }
    stop = true;
    swapper.join();
    ASSERT_EQ(swap_error, 0) << std::strerror(swap_error);

    std::string blocked_runs;
    for (const int i : blocked) blocked_runs += " " + std::to_string(i);
    EXPECT_TRUE(blocked.empty()) << "runs" << blocked_runs << " were still in vesk_dump after "
                                 << kFifoRunDeadline.count() << " s and were killed";
    EXPECT_TRUE(other.empty()) << other.size() << " runs neither dumped the file nor refused it; first "
                               << (other.empty() ? "" : other.front());
    // Both kinds of file were met: the swaps raced the runs.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
    std::printf("%d runs dumped the file, %d refused the FIFO, %zu blocked; %ld swaps\n", opened, refused,
                blocked.size(), swaps.load());
}

}  // namespace
