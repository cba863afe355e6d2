// Runs a program in a child process for the end-to-end tests: standard input
// from /dev/null, standard output into a file, standard error dropped; its
// exit status, its peak resident set, and a deadline after which it is
// killed. Also the reading back of what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

// One run of a program in a child process.
struct ChildRun {
    int status = -1;  // exit status; -1 when the program did not exit normally
    long max_rss_kb = -1;
    bool timed_out = false;  // still running at the deadline, and killed
};

struct ChildOptions {
    std::string out = "/dev/null";  // standard output; standard error goes to /dev/null
    std::vector<std::string> env;   // "NAME=value", in place of the same name in this process's environment
    rlim_t address_space = 0;       // RLIMIT_AS of the child; 0 leaves it
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    // A run killed at the deadline is a test failure; when false, the
    // caller judges ChildRun::timed_out itself.
    bool deadline_fails = true;
};

// "NAME=" of "NAME=value".
inline std::string EnvName(const std::string& entry)
{
    return entry.substr(0, entry.find('=') + 1);
}

// Runs `args` (the program first) and waits for it with wait4, which gives
// the child's own peak resident set. A run longer than the deadline is
// killed.
inline ChildRun RunChild(const std::vector<std::string>& args, const ChildOptions& options = {})
{
    std::vector<std::string> args_text = args;
    std::vector<char*> argv;
    for (auto& a : args_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = options.env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& own : options.env) replaced = replaced || EnvName(own) == EnvName(entry);
        if (!replaced) env_text.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    ChildRun run;
    std::fflush(nullptr);
    // The child's peak counts the pages it shares with this process until
    // it execs, so hand back what this process no longer uses first.
    malloc_trim(0);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(options.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (options.address_space) {
            const rlimit limit{options.address_space, options.address_space};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int wait_status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + options.deadline;
    for (;;) {
        const pid_t done = wait4(pid, &wait_status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) {
            ADD_FAILURE() << "wait4 failed";
            return run;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &wait_status, 0, &usage);
            run.timed_out = true;
            if (options.deadline_fails) {
                const long ms = static_cast<long>(options.deadline.count());
                ADD_FAILURE() << args[0] << " did not end within "
                              << (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s");
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

}  // namespace vesk::test
