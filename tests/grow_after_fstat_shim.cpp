// Preloaded (LD_PRELOAD) into a program under test to make a file grow right
// after the program has taken its size: once fstat has filled in a regular
// file's status, and the descriptor names the file of VESK_GROW_PATH, the
// bytes of the file named by VESK_GROW_APPEND are appended to it through a
// descriptor of its own; with VESK_GROW_AWAIT_BYTES=n, fstat then returns
// only once the file has n bytes more than the size it gives (another
// process appending), or after 10 s. That happens once per process; every
// other fstat passes straight through.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using FstatFunction = int (*)(int, struct stat*);

std::atomic<bool> acted{false};  // the grow file was met

// Whether `fd` is open on the file VESK_GROW_PATH names, both resolved
// through any symbolic links.
bool IsGrowFile(int fd, const char* grow_path)
{
    char wanted[PATH_MAX];
    if (!realpath(grow_path, wanted)) return false;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    return std::strcmp(target, wanted) == 0;
}

bool WriteAll(int fd, const char* bytes, ssize_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, bytes, static_cast<std::size_t>(n));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        n -= done;
    }
    return true;
}

// Copies the bytes of `from` to the end of `to`. A failure leaves the file
// short of them, which the test sees in its size.
void Append(const char* from, const char* to)
{
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    const int out = open(to, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (in >= 0 && out >= 0) {
        char buffer[1 << 14];
        for (;;) {
            const ssize_t got = read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || !WriteAll(out, buffer, got)) break;
        }
    }
    if (in >= 0) close(in);
    if (out >= 0) close(out);
}

double Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Waits until `fd`'s file has `size` bytes or more, for at most 10 s.
void AwaitSize(FstatFunction real, int fd, off_t size)
{
    const double deadline = Seconds() + 10;
    struct stat now {};
    while (real(fd, &now) == 0 && now.st_size < size && Seconds() < deadline) sched_yield();
}

}  // namespace

extern "C" int fstat(int fd, struct stat* info) noexcept
{
    static const auto real = reinterpret_cast<FstatFunction>(dlsym(RTLD_NEXT, "fstat"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int result = real(fd, info);
    if (result != 0 || !S_ISREG(info->st_mode) || acted.load()) return result;
    const int saved_errno = errno;
    const char* grow_path = std::getenv("VESK_GROW_PATH");
    const char* append_path = std::getenv("VESK_GROW_APPEND");
    const char* await_bytes = std::getenv("VESK_GROW_AWAIT_BYTES");
    if (grow_path && IsGrowFile(fd, grow_path) && !acted.exchange(true)) {
        if (append_path) Append(append_path, grow_path);
        if (await_bytes) AwaitSize(real, fd, info->st_size + std::atoll(await_bytes));
    }
    errno = saved_errno;
    return result;
}
