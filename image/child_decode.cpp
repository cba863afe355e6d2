#include "vesk/image/child_decode.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

// The sanitizers allocate for their own reports: a child at its bound hangs
// in the report of the allocation that failed there, so their builds leave
// the child's memory unbounded.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESK_CHILD_UNBOUNDED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VESK_CHILD_UNBOUNDED 1
#endif
#endif

namespace {

#ifdef VESK_CHILD_UNBOUNDED
constexpr bool kBounded = false;
#else
constexpr bool kBounded = true;
#endif

// The caller's data and stack, from /proc/self/statm, in bytes; 0 when it
// cannot be read. The child's bound is set above what the caller has, which
// may be gigabytes it maps and never touches, not as a total.
std::uint64_t DataBytes()
{
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[256];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    // size resident shared text lib data dt, in pages.
    const char* at = text;
    for (int field = 0; field < 5; ++field) {
        at = std::strchr(at, ' ');
        if (!at) return 0;
        ++at;
    }
    std::uint64_t pages = 0;
    for (; *at >= '0' && *at <= '9'; ++at) pages = pages * 10 + static_cast<std::uint64_t>(*at - '0');
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// What the child does before the work: the caller's signal handlers (a
// crash reporter's, a fuzzer's, a cleanup on SIGTERM) are not for the child,
// whose crash is the work's failure, nor is a core dump of it or a crash
// report in the system's log; what a library prints as it fails (an
// assertion's text) is not ours to show; and its writable memory is
// bounded, so a runaway allocation fails in the child.
void PrepareChild(std::uint64_t data_limit)
{
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN && old.sa_handler != SIG_DFL)
            sigaction(s, &action, nullptr);
    }
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
    // RLIMIT_DATA counts the writable private memory (malloc's heaps,
    // threads' stacks), not the address space malloc reserves for each
    // thread's arena. Under valgrind it binds brk alone.
    if (data_limit) {
        const struct rlimit limit = {data_limit, data_limit};
        setrlimit(RLIMIT_DATA, &limit);
    }
}

// The child's word that it wrote all its output: its exit status may be
// reaped by the caller's SIGCHLD handler, or by the kernel when SIGCHLD is
// ignored, before waitpid sees it.
struct Outcome {
    std::atomic<std::uint32_t> done{0};
};

}  // namespace

vesk::ChildEnd vesk::DecodeInChild(std::size_t bytes, std::uint64_t memory, ChildWork work, void* context,
                                   std::uint8_t* output)
{
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return ChildEnd::kNotRun;
    void* word = mmap(nullptr, sizeof(Outcome), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (word == MAP_FAILED) {
        munmap(shared, bytes);
        return ChildEnd::kNotRun;
    }
    auto* outcome = new (word) Outcome;
    const std::uint64_t data = kBounded ? DataBytes() : 0;
    const pid_t child = fork();
    if (child == 0) {
        PrepareChild(data ? data + memory : 0);
        const bool ok = work(context, static_cast<std::uint8_t*>(shared));
        if (ok) outcome->done.store(1);
        _exit(ok ? 0 : 1);
    }
    ChildEnd end = ChildEnd::kNotRun;
    if (child > 0) {
        int status = 0;
        pid_t waited;
        do waited = waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
        const bool done = outcome->done.load() == 1;
        if (waited != child)  // reaped elsewhere (ECHILD): it has ended, its word tells how
            end = done ? ChildEnd::kDone : ChildEnd::kAborted;
        else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && done)
            end = ChildEnd::kDone;
        else
            end = WIFEXITED(status) && WEXITSTATUS(status) == 1 ? ChildEnd::kFailed : ChildEnd::kAborted;
    }
    if (end == ChildEnd::kDone) std::memcpy(output, shared, bytes);
    munmap(word, sizeof(Outcome));
    munmap(shared, bytes);
    return end;
}
