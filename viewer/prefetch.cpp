#include "viewer/prefetch.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "vesk/dicom/dicom_file.h"
#include "vesk/image/messages.h"

namespace vesk {

namespace {

using Entry = CFrameCache::Entry;

std::shared_ptr<Entry> Failed(Entry entry, const CResult& result)
{
    entry.failed = true;
    entry.message = result.GetFirstMessage();
    entry.samples = {};
    entry.indexes = {};
    return std::make_shared<Entry>(std::move(entry));
}

// The file the worker parsed last, with its image, kept so that the frames
// of a multi-frame image are read from one parse. It lives on the worker
// thread alone, the tree never being read from two threads.
class HeldFile {
public:
    const std::string& Path() const { return path_; }

    // Closes the file.
    void Release()
    {
        source_ = CPixelSource();
        file_.reset();
        path_.clear();
        opened_ = CResult();
    }

    // Frame `key.frame` of `key.path`, parsing that file unless it is the
    // one held.
    std::shared_ptr<Entry> Read(const FrameKey& key)
    {
        if (key.path != path_ || path_.empty()) Open(key.path);
        Entry entry;
        if (opened_.IsError()) return Failed(std::move(entry), opened_);
        entry.layout = source_.GetDisplayLayout();
        entry.description = source_.GetDescription();
        entry.window = FileWindow(source_);
        entry.frame_count = source_.GetFrameCount();
        try {
            entry.samples.resize(entry.layout.frame.SampleBytes());
            // A palette image's indexes come with its colours, from one reading.
            const CResult read = source_.ReadFrame(key.frame, entry.samples.data(), entry.samples.size(),
                                                   source_.IsPaletteColour() ? &entry.indexes : nullptr);
            if (read.IsError()) return Failed(std::move(entry), read);
        } catch (const std::bad_alloc&) {
            return Failed(std::move(entry), CResult::Failure(CResult::kFailure, text::kImageTooLarge));
        }
        return std::make_shared<Entry>(std::move(entry));
    }

private:
    // Parses `path` and takes its image, the file held before closing
    // first, so that no more than one parsed file is ever held. A failure
    // stays for the other frames of that path, and keeps no file open.
    void Open(const std::string& path)
    {
        Release();
        path_ = path;
        file_ = std::make_unique<CDicomFile>();
        // What the UI says of a file is its failure, once, not the reports
        // a parse prints.
        file_->SetBrokenTagSink([](const CTag&) {});
        opened_ = file_->Load(path.c_str());
        if (opened_.IsSuccess()) opened_ = source_.Open(file_->GetRoot());
        if (opened_.IsError()) {
            source_ = CPixelSource();
            file_.reset();
        }
    }

    std::string path_;  // empty when none is held
    std::unique_ptr<CDicomFile> file_;
    CPixelSource source_;  // of file_'s tree, which outlives it
    CResult opened_;
};

bool Names(const std::vector<FrameKey>& frames, const std::string& path)
{
    return std::any_of(frames.begin(), frames.end(), [&](const FrameKey& key) { return key.path == path; });
}

}  // namespace

CPrefetcher::CPrefetcher(CFrameCache& cache, Ready on_ready)
    : cache_(cache), on_ready_(std::move(on_ready)), worker_([this] { Run(); })
{
}

CPrefetcher::~CPrefetcher()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void CPrefetcher::Want(std::vector<FrameKey> frames)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        wanted_ = std::move(frames);
        ++generation_;
    }
    changed_.notify_all();
}

bool CPrefetcher::WaitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return done_ == generation_; });
}

bool CPrefetcher::Superseded(std::uint64_t generation)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopping_ || generation != generation_;
}

void CPrefetcher::Run()
{
    HeldFile held;
    std::uint64_t generation = 0;  // of the list the worker is on
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || generation != generation_; });
        if (stopping_) return;
        generation = generation_;
        const std::vector<FrameKey> frames = wanted_;
        lock.unlock();

        // A file the new list does not name closes before anything else.
        if (!Names(frames, held.Path())) held.Release();
        // A new list is taken between frames, never inside a decode.
        bool finished = true;
        for (const FrameKey& key : frames) {
            if (Superseded(generation)) {
                finished = false;
                break;
            }
            // The lookup also keeps the wanted frames the most recently used.
            if (cache_.Get(key)) continue;
            cache_.Put(key, held.Read(key));
            if (on_ready_) on_ready_(key);
        }

        lock.lock();
        if (finished) {
            done_ = generation;
            changed_.notify_all();
        }
    }
}

std::vector<FrameKey> FramesAround(const std::vector<FrameKey>& series, std::size_t shown, Paging direction, int ahead,
                                   int behind)
{
    std::vector<FrameKey> frames;
    if (shown >= series.size()) return frames;
    frames.push_back(series[shown]);
    const auto last = static_cast<std::ptrdiff_t>(series.size()) - 1;
    const auto add = [&](std::ptrdiff_t step, int count) {
        auto at = static_cast<std::ptrdiff_t>(shown);
        for (int i = 0; i < count; ++i) {
            at += step;
            if (at < 0 || at > last) return;
            frames.push_back(series[static_cast<std::size_t>(at)]);
        }
    };
    const std::ptrdiff_t forward = direction == Paging::Forward ? 1 : -1;
    add(forward, ahead);
    add(-forward, behind);
    return frames;
}

}  // namespace vesk
