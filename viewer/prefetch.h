// Reading ahead of paging: a worker thread that reads and decodes the frames
// the UI is about to show into a CFrameCache, and which frames those are
// around the shown one.
//
//   vesk::CFrameCache cache;
//   vesk::CPrefetcher prefetcher(cache, [](const vesk::FrameKey&) { /* post a repaint */ });
//   prefetcher.Want(vesk::FramesAround(series, shown, vesk::Paging::Forward));
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "viewer/frame_cache.h"

namespace vesk {

class CPrefetcher {
public:
    // Called on the worker thread, outside the prefetcher's lock, once each
    // wanted frame is done: put in the cache, or found too large for it.
    using Ready = std::function<void(const FrameKey& key)>;

    // Starts the worker, which puts into `cache`; the cache outlives the
    // prefetcher.
    explicit CPrefetcher(CFrameCache& cache, Ready on_ready = {});
    // Stops the worker once the frame it is on is done, and joins it; the
    // file it held closes.
    ~CPrefetcher();
    CPrefetcher(const CPrefetcher&) = delete;
    CPrefetcher& operator=(const CPrefetcher&) = delete;

    // Replaces the wanted frames, most wanted first. The worker takes the new
    // list after the frame it is on and, in that order, reads and decodes
    // each frame that the cache does not hold (a failure is put as a failed
    // entry, so it is not tried again). The file it parsed last stays open
    // for as long as the list names it, so that a multi-frame image is
    // parsed once; Want({}) closes it.
    void Want(std::vector<FrameKey> frames);
    // Waits up to `timeout` for the worker to be done with the last list
    // wanted; false when it is not.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    void Run();
    // Whether a newer list or the destructor stops the list of `generation`.
    bool Superseded(std::uint64_t generation);

    CFrameCache& cache_;
    const Ready on_ready_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FrameKey> wanted_;
    std::uint64_t generation_ = 0;  // of `wanted_`, one more at each Want
    std::uint64_t done_ = 0;        // the last list the worker finished
    bool stopping_ = false;
    // Last, so that it starts once the rest is made.
    std::thread worker_;
};

// The default read-ahead: the next four frames in the paging direction,
// which at 20 pages a second is 200 ms of paging, and the one behind, for a
// step back.
inline constexpr int kFramesAhead = 4;
inline constexpr int kFramesBehind = 1;

enum class Paging { Forward, Backward };

// The frames to want when series[shown] is shown: that one first, then up to
// `ahead` frames in the paging direction, nearest first, then up to `behind`
// the other way, nearest first; none past either end of the series (no
// wrapping), and none at all for `shown` outside it.
std::vector<FrameKey> FramesAround(const std::vector<FrameKey>& series, std::size_t shown, Paging direction,
                                   int ahead = kFramesAhead, int behind = kFramesBehind);

}  // namespace vesk
