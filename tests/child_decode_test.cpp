// The child process a decoder runs a codec library in: its output comes back
// when the work succeeds; failure, a crash, a status the work does not give
// and memory beyond the bound are each told from success while this process
// lives on; and the caller's SIGCHLD handling, signal handlers, threads and
// standard error do not change that.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "vesk/image/child_decode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vesk::ChildEnd;

// More than a page, and not a whole number of them.
constexpr std::size_t kBytes = 3 * 4096 + 5;
constexpr std::uint64_t kMemory = std::uint64_t{64} << 20;

void Fill(std::uint8_t* out, std::size_t bytes, unsigned seed)
{
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + seed * 13 + (i >> 8));
}

Bytes Pattern(std::size_t bytes, unsigned seed)
{
    Bytes out(bytes);
    Fill(out.data(), bytes, seed);
    return out;
}

TEST(DecodeInChild, EachEndIsToldApart)
{
    const struct {
        const char* name;
        vesk::ChildWork work;
        ChildEnd end;
    } cases[] = {
        {"writes its output", [](void*, std::uint8_t* out) { return Fill(out, kBytes, 1), true; }, ChildEnd::kDone},
        {"answers failure", [](void*, std::uint8_t* out) { return Fill(out, kBytes, 1), false; }, ChildEnd::kFailed},
        {"aborts",
         [](void*, std::uint8_t* out) -> bool {
             Fill(out, kBytes, 1);
             std::abort();
         },
         ChildEnd::kAborted},
        {"faults",
         [](void*, std::uint8_t* out) {
             Fill(out, kBytes, 1);
             return raise(SIGSEGV) == 0;
         },
         ChildEnd::kAborted},
        {"exits with a status of its own",
         [](void*, std::uint8_t* out) -> bool {
             Fill(out, kBytes, 1);
             _exit(3);
         },
         ChildEnd::kAborted},
        {"exits 0 before it answers",
         [](void*, std::uint8_t* out) -> bool {
             Fill(out, kBytes, 1);
             _exit(0);
         },
         ChildEnd::kAborted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes output(kBytes, 0xEE);
        EXPECT_EQ(vesk::DecodeInChild(kBytes, kMemory, c.work, nullptr, output.data()), c.end);
        // Only a success's output is the caller's.
        EXPECT_EQ(output, c.end == ChildEnd::kDone ? Pattern(kBytes, 1) : Bytes(kBytes, 0xEE));
    }
}

// 256 MB claimed and written fail in a child bound to 64 MB beyond what
// this process has, and succeed in one bound to 1 GB.
TEST(DecodeInChild, MemoryBeyondTheBoundFailsInTheChild)
{
#ifdef VESK_SANITIZED
    GTEST_SKIP() << "a sanitizer's build leaves the child unbounded";
#endif
    const vesk::ChildWork claim = [](void*, std::uint8_t* out) {
        const std::size_t bytes = std::size_t{256} << 20;
        void* block = std::malloc(bytes);
        if (!block) return false;
        std::memset(block, 1, bytes);
        out[0] = static_cast<std::uint8_t*>(block)[bytes - 1];
        std::free(block);
        return true;
    };
    std::uint8_t output = 0;
    EXPECT_NE(vesk::DecodeInChild(1, std::uint64_t{64} << 20, claim, nullptr, &output), ChildEnd::kDone);
    EXPECT_EQ(output, 0);
    EXPECT_EQ(vesk::DecodeInChild(1, std::uint64_t{1} << 30, claim, nullptr, &output), ChildEnd::kDone);
    EXPECT_EQ(output, 1);
}

void ReapEveryChild(int)
{
    const int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

// A caller that ignores SIGCHLD, whose children the kernel reaps, or whose
// handler reaps every child, leaves waitpid no status to read: the child's
// own word that it wrote its output tells.
TEST(DecodeInChild, ChildrenReapedElsewhereStillAnswer)
{
    const struct {
        const char* name;
        void (*handler)(int);
    } cases[] = {{"SIGCHLD ignored", SIG_IGN}, {"a handler that reaps every child", ReapEveryChild}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction action {
        }, old{};
        action.sa_handler = c.handler;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(SIGCHLD, &action, &old), 0);
        Bytes output(kBytes, 0xEE);
        const ChildEnd done = vesk::DecodeInChild(
            kBytes, kMemory, [](void*, std::uint8_t* out) { return Fill(out, kBytes, 2), true; }, nullptr,
            output.data());
        const ChildEnd failed = vesk::DecodeInChild(
            kBytes, kMemory, [](void*, std::uint8_t*) { return false; }, nullptr, output.data());
        sigaction(SIGCHLD, &old, nullptr);
        EXPECT_EQ(done, ChildEnd::kDone);
        EXPECT_EQ(output, Pattern(kBytes, 2));
        EXPECT_NE(failed, ChildEnd::kDone);
    }
}

int g_handler_out = -1;

void TellOfAbort(int)
{
    const char word = 'h';
    if (write(g_handler_out, &word, 1) < 0) _exit(9);
}

// A handler of the caller's (a crash reporter's, say) is not run by the
// child when it crashes, nor is what the child writes to standard error
// shown.
TEST(DecodeInChild, TheCallersHandlersAndStandardErrorAreNotTheChilds)
{
    int handler_pipe[2], err_pipe[2];
    ASSERT_EQ(pipe(handler_pipe), 0);
    ASSERT_EQ(pipe(err_pipe), 0);
    g_handler_out = handler_pipe[1];
    struct sigaction action {
    }, old{};
    action.sa_handler = TellOfAbort;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGABRT, &action, &old), 0);
    const int saved_err = dup(STDERR_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    Bytes output(kBytes);
    const ChildEnd end = vesk::DecodeInChild(
        kBytes, kMemory,
        [](void*, std::uint8_t*) -> bool {
            std::fputs("noise", stderr);
            std::abort();
        },
        nullptr, output.data());
    dup2(saved_err, STDERR_FILENO);
    close(saved_err);
    sigaction(SIGABRT, &old, nullptr);
    close(handler_pipe[1]);
    close(err_pipe[1]);
    EXPECT_EQ(end, ChildEnd::kAborted);
    char byte = 0;
    EXPECT_EQ(read(handler_pipe[0], &byte, 1), 0);
    EXPECT_EQ(read(err_pipe[0], &byte, 1), 0);
    close(handler_pipe[0]);
    close(err_pipe[0]);
}

// Callers on several threads at once, while others allocate: a child is a
// copy of its caller's one thread taken at any moment, and allocates.
TEST(DecodeInChild, CallersOnManyThreads)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 2; ++t)
        churn.emplace_back([&stop] {
            volatile std::uint8_t sink = 0;
            while (!stop) {
                const std::vector<std::uint8_t> block(std::size_t{1} << 16, 1);
                sink = static_cast<std::uint8_t>(sink + block.back());
            }
        });
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (unsigned t = 0; t < 8; ++t)
        callers.emplace_back([t, &wrong] {
            for (int i = 0; i < 20; ++i) {
                auto work = [t](std::uint8_t* out) {
                    const Bytes made = Pattern(kBytes, t);
                    std::copy(made.begin(), made.end(), out);
                    return true;
                };
                Bytes output(kBytes);
                if (vesk::DecodeInChild(kBytes, kMemory, work, output.data()) != ChildEnd::kDone ||
                    output != Pattern(kBytes, t))
                    ++wrong;
            }
        });
    for (std::thread& t : callers) t.join();
    stop = true;
    for (std::thread& t : churn) t.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
