// Decoded frames of a study's files, kept for paging: the display samples of
// each (file, frame) with what the display image needs to take them, up to a
// byte bound, the least recently used going first. Thread-safe: the
// prefetcher's worker puts, the UI thread gets.
//
//   vesk::CFrameCache cache;
//   if (auto entry = cache.Get({path, 0}); entry && !entry->failed) ...
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vesk/image/display_window.h"
#include "vesk/image/pixel_source.h"

namespace vesk {

// One frame of one file, the path as the UI spells it.
struct FrameKey {
    std::string path;
    int frame = 0;  // from 0
};
bool operator==(const FrameKey& a, const FrameKey& b);
bool operator<(const FrameKey& a, const FrameKey& b);

class CFrameCache {
public:
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{256} << 20;

    // A frame as the display image takes it, or why it cannot be had; the
    // file is not parsed again to show it.
    struct Entry {
        // The file could not be read, its image was refused, or the frame
        // could not be read or decoded: `message` (Shift-JIS) says why, as
        // the first message of the failure, and there are no samples.
        bool failed = false;
        std::string message;
        // layout.frame.SampleBytes() bytes, as CPixelSource::ReadFrame
        // writes them: what CDIBitsConverter::SetImage takes.
        std::vector<std::uint8_t> samples;
        // A palette image's stored indexes, little endian, for the readout;
        // empty for other images.
        std::vector<std::uint8_t> indexes;
        // What CPixelSource gave for the file (empty when it was refused):
        // the samples' layout, what the file says of its image, the window
        // it opens with (vesk::FileWindow) and its number of frames.
        DisplayLayout layout;
        ImageDescription description;
        DisplayWindow window;
        int frame_count = 0;

        // What the entry counts against the bound: its samples, indexes,
        // message and its own size (the description's few short texts
        // aside).
        std::size_t Bytes() const;
    };

    explicit CFrameCache(std::size_t max_bytes = kDefaultMaxBytes);
    CFrameCache(const CFrameCache&) = delete;
    CFrameCache& operator=(const CFrameCache&) = delete;

    // The entry of `key`, now the most recently used, or none. An entry
    // stays valid for as long as it is held, evicted or not.
    std::shared_ptr<const Entry> Get(const FrameKey& key);
    // The same, waiting up to `timeout` for the entry to be put.
    std::shared_ptr<const Entry> WaitFor(const FrameKey& key, std::chrono::milliseconds timeout);
    // Keeps `entry` as the entry of `key` (replacing any), the most recently
    // used, and lets the least recently used go until the entries fit the
    // bound. An entry larger than the bound is not kept (false), and the
    // entry `key` had goes too.
    bool Put(const FrameKey& key, std::shared_ptr<const Entry> entry);

    // The bytes that the kept entries count, and how many there are.
    std::size_t GetBytes() const;
    std::size_t GetCount() const;
    std::size_t GetMaxBytes() const { return max_bytes_; }

private:
    struct Slot {
        FrameKey key;
        std::shared_ptr<const Entry> entry;
        std::size_t bytes;
    };
    using Order = std::list<Slot>;  // most recently used first

    // The entry of `key` moved to the front, or none; under the lock.
    std::shared_ptr<const Entry> Refresh(const FrameKey& key);
    void Erase(Order::iterator slot);

    const std::size_t max_bytes_;
    mutable std::mutex mutex_;
    std::condition_variable put_;
    Order order_;
    std::map<FrameKey, Order::iterator> slots_;
    std::size_t bytes_ = 0;
};

}  // namespace vesk
