// Runs a program in a child process for the end-to-end tests: standard input
// from /dev/null (or the terminal), standard output and standard error each
// into a file, into a string read while the program runs, or (standard output)
// onto a pseudo-terminal; its exit status or the signal that ended it, its
// peak resident set, and a deadline after which it is killed. Also the
// reading back of what it wrote into files.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/dicom_writer.h"

extern char** environ;

namespace vesk::test {

inline DicomWriter::Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return DicomWriter::Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where one of the child's output streams goes.
enum class Into {
    File,      // the file its path option names, created or emptied
    Text,      // a pipe, read into ChildRun while the child runs
    Terminal,  // standard output only: a pseudo-terminal that is also the
               // child's standard input and controlling terminal, read into
               // ChildRun::out
};

// One run of a program in a child process.
struct ChildRun {
    int status = -1;  // exit status; -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, or 0
    long max_rss_kb = -1;
    bool timed_out = false;  // still running at the deadline, and killed
    std::string out;         // standard output read as Text or from the Terminal
    std::string err;         // standard error read as Text
};

struct ChildOptions {
    std::string out = "/dev/null";  // standard output, when out_into is File
    std::vector<std::string> env;   // "NAME=value", in place of the same name in this process's environment
    rlim_t address_space = 0;       // RLIMIT_AS of the child; 0 leaves it
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    // A run killed at the deadline is a test failure; when false, the
    // caller judges ChildRun::timed_out itself.
    bool deadline_fails = true;
    Into out_into = Into::File;
    std::string err = "/dev/null";  // standard error, when err_into is File
    Into err_into = Into::File;
    std::vector<std::string> unset = {};  // names removed from the environment
    // Standard output read as Text or from the Terminal: once this many
    // bytes have arrived the reading end is closed, as by a reader that
    // stops early.
    std::size_t keep_out = std::string::npos;
};

// "NAME=" of "NAME=value".
inline std::string EnvName(const std::string& entry)
{
    return entry.substr(0, entry.find('=') + 1);
}

namespace detail {

// One stream of the child read into a string until it ends or `limit`
// bytes have arrived.
struct StreamReader {
    int fd = -1;
    std::string* text = nullptr;
    std::size_t limit = std::string::npos;

    // Reads what is there; false once the stream has ended (a terminal
    // reports its end as an error) or the limit is reached, with fd closed.
    bool ReadSome()
    {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        if (n > 0) text->append(buffer, static_cast<std::size_t>(n));
        if (n <= 0 || text->size() >= limit) {
            ::close(fd);
            fd = -1;
            return false;
        }
        return true;
    }
};

}  // namespace detail

// Runs `args` (the program first) and waits for it with wait4, which gives
// the child's own peak resident set, reading its Text and Terminal streams
// meanwhile. A run longer than the deadline is killed.
inline ChildRun RunChild(const std::vector<std::string>& args, const ChildOptions& options = {})
{
    ChildRun run;
    if (options.err_into == Into::Terminal) {
        ADD_FAILURE() << "only standard output goes onto a terminal";
        return run;
    }
    std::vector<std::string> args_text = args;
    std::vector<char*> argv;
    for (auto& a : args_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = options.env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& own : options.env) replaced = replaced || EnvName(own) == EnvName(entry);
        for (const std::string& name : options.unset) replaced = replaced || name + "=" == EnvName(entry);
        if (!replaced) env_text.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The reading ends close on exec: a reader gone must mean no reader.
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if ((options.out_into == Into::Text && ::pipe2(out_pipe, O_CLOEXEC) != 0) ||
        (options.err_into == Into::Text && ::pipe2(err_pipe, O_CLOEXEC) != 0)) {
        ADD_FAILURE() << "pipe failed";
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd >= 0) ::close(fd);
        return run;
    }

    std::fflush(nullptr);
    // The child's peak counts the pages it shares with this process until
    // it execs, so hand back what this process no longer uses first.
    malloc_trim(0);
    int terminal = -1;
    const pid_t pid = options.out_into == Into::Terminal ? ::forkpty(&terminal, nullptr, nullptr, nullptr) : ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd >= 0) ::close(fd);
        return run;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until the exec: the tests may run
        // threads of their own.
        if (options.out_into != Into::Terminal) {
            const int in = ::open("/dev/null", O_RDONLY);
            if (in < 0) ::_exit(126);
            ::dup2(in, 0);
        }
        if (options.out_into == Into::File) {
            const int out = ::open(options.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0) ::_exit(126);
            ::dup2(out, 1);
        } else if (options.out_into == Into::Text) {
            ::dup2(out_pipe[1], 1);
        }
        if (options.err_into == Into::File) {
            const int err = ::open(options.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0) ::_exit(126);
            ::dup2(err, 2);
        } else {
            ::dup2(err_pipe[1], 2);
        }
        // A reader gone ends the program as it ends any program in a pipe.
        ::signal(SIGPIPE, SIG_DFL);
        if (options.address_space) {
            const rlimit limit{options.address_space, options.address_space};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    std::vector<detail::StreamReader> readers;
    if (options.out_into == Into::Text) {
        ::close(out_pipe[1]);
        readers.push_back({out_pipe[0], &run.out, options.keep_out});
    } else if (options.out_into == Into::Terminal) {
        readers.push_back({terminal, &run.out, options.keep_out});
    }
    if (options.err_into == Into::Text) {
        ::close(err_pipe[1]);
        readers.push_back({err_pipe[0], &run.err, std::string::npos});
    }

    int wait_status = 0;
    rusage usage{};
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + options.deadline;
    // The child's end wakes the poll as its output does, through a
    // descriptor of the process, so that nothing waits a fixed time. Where
    // the kernel gives none, the poll looks again every few milliseconds.
    const int child = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        std::vector<pollfd> ready;
        for (const auto& r : readers)
            if (r.fd >= 0) ready.push_back({r.fd, POLLIN, 0});
        if (!exited && child >= 0) ready.push_back({child, POLLIN, 0});
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const long timeout = std::max<long>(child >= 0 || exited ? left.count() : std::min<long>(left.count(), 5), 0);
        if (::poll(ready.data(), ready.size(), static_cast<int>(timeout)) > 0) {
            for (auto& r : readers) {
                for (const pollfd& p : ready)
                    if (p.fd == r.fd && r.fd >= 0 && p.revents) r.ReadSome();
            }
        }
        if (!exited) {
            const pid_t done = wait4(pid, &wait_status, WNOHANG, &usage);
            if (done == pid) {
                exited = true;
            } else if (done < 0) {
                ADD_FAILURE() << "wait4 failed";
                break;
            }
        }
        bool reading = false;
        for (const auto& r : readers) reading = reading || r.fd >= 0;
        if (exited && !reading) break;
        if (std::chrono::steady_clock::now() > deadline) {
            if (!exited) {
                kill(pid, SIGKILL);
                wait4(pid, &wait_status, 0, &usage);
                run.timed_out = true;
                if (options.deadline_fails) {
                    const long ms = static_cast<long>(options.deadline.count());
                    ADD_FAILURE() << args[0] << " did not end within "
                                  << (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s");
                }
            } else if (options.deadline_fails) {
                ADD_FAILURE() << args[0] << " ended, but its output was still open at the deadline";
            }
            break;
        }
    }
    for (auto& r : readers)
        if (r.fd >= 0) ::close(r.fd);
    if (child >= 0) ::close(child);
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

}  // namespace vesk::test
