// A scan of a study (vesk::ScanStudy) off the user-interface thread: what it
// finds reaches that thread as it goes, through the tasks it posts there.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vesk/study/study_scan.h"

namespace vesk {

// What a scan has come to since its last report.
struct ScanReport {
    std::vector<ImageKeys> found;  // the images read since, in the order read
    std::size_t done = 0;          // files read, of
    std::size_t total = 0;
    // In the last report: the whole scan, its series ordered.
    std::optional<StudyScan> result;
};

class CScanThread {
public:
    // Runs a task on the user-interface thread; called from the scan's.
    using Post = std::function<void(std::function<void()>)>;
    using Receive = std::function<void(ScanReport report)>;

    explicit CScanThread(Post post) : post_(std::move(post)) {}
    ~CScanThread() { Cancel(); }
    CScanThread(const CScanThread&) = delete;
    CScanThread& operator=(const CScanThread&) = delete;

    // Cancels the scan under way, then scans `paths` on a thread of its own;
    // `receive` gets its reports in order on the user-interface thread, as
    // many as that thread has had time for, the last with the result.
    void Start(const std::vector<std::string>& paths, Receive receive);
    // Stops the scan under way after the file it reads and waits for its
    // thread; none of its reports arrives afterwards. On the user-interface
    // thread.
    void Cancel();

private:
    struct Shared;
    // On the user-interface thread: what has come since the last report.
    static void Deliver(const std::shared_ptr<Shared>& shared);

    Post post_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace vesk
