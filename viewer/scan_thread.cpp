#include "viewer/scan_thread.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace vesk {

// Between the scan's thread and the user-interface thread. The tasks posted
// hold it, so it outlives a cancelled scan whose last task is still on its
// way.
struct CScanThread::Shared {
    std::mutex mutex;
    ScanReport pending;   // guarded by `mutex`
    bool posted = false;  // a task to deliver `pending` is on its way; guarded
    std::atomic<bool> stop{false};
    Receive receive;  // the user-interface thread's alone
};

void CScanThread::Start(const std::vector<std::string>& paths, Receive receive)
{
    Cancel();
    auto shared = std::make_shared<Shared>();
    shared->receive = std::move(receive);
    shared_ = shared;
    thread_ = std::thread([shared, paths, post = post_] {
        // One task on its way at a time carries all that came meanwhile.
        const auto report = [&](const std::function<void(ScanReport&)>& change) {
            bool post_now = false;
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                change(shared->pending);
                post_now = !shared->posted;
                shared->posted = true;
            }
            if (post_now) post([shared] { Deliver(shared); });
        };
        StudyScan scan = ScanStudy(
            paths,
            [&](std::size_t done, std::size_t total) {
                report([&](ScanReport& r) {
                    r.done = done;
                    r.total = total;
                });
                return !shared->stop;
            },
            // Reported with the progress of its file, which follows.
            [&](const ImageKeys& image) {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->pending.found.push_back(image);
            });
        report([&](ScanReport& r) { r.result = std::move(scan); });
    });
}

void CScanThread::Cancel()
{
    if (!shared_) return;
    shared_->stop = true;
    shared_->receive = nullptr;
    thread_.join();
    shared_.reset();
}

void CScanThread::Deliver(const std::shared_ptr<Shared>& shared)
{
    ScanReport report;
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        report = std::move(shared->pending);
        shared->pending = ScanReport{{}, report.done, report.total, std::nullopt};
        shared->posted = false;
    }
    // A copy: the receiver may start another scan, which lets this one go.
    const Receive receive = shared->receive;
    if (receive) receive(std::move(report));
}

}  // namespace vesk
