#include "viewer/frame_cache.h"

#include <iterator>
#include <tuple>
#include <utility>

namespace vesk {

bool operator==(const FrameKey& a, const FrameKey& b)
{
    return a.frame == b.frame && a.path == b.path;
}

bool operator<(const FrameKey& a, const FrameKey& b)
{
    return std::tie(a.path, a.frame) < std::tie(b.path, b.frame);
}

std::size_t CFrameCache::Entry::Bytes() const
{
    return sizeof(Entry) + samples.size() + indexes.size() + message.size();
}

CFrameCache::CFrameCache(std::size_t max_bytes) : max_bytes_(max_bytes)
{
}

std::shared_ptr<const CFrameCache::Entry> CFrameCache::Refresh(const FrameKey& key)
{
    const auto found = slots_.find(key);
    if (found == slots_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->entry;
}

void CFrameCache::Erase(Order::iterator slot)
{
    bytes_ -= slot->bytes;
    slots_.erase(slot->key);
    order_.erase(slot);
}

std::shared_ptr<const CFrameCache::Entry> CFrameCache::Get(const FrameKey& key)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return Refresh(key);
}

std::shared_ptr<const CFrameCache::Entry> CFrameCache::WaitFor(const FrameKey& key, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    put_.wait_for(lock, timeout, [&] { return slots_.count(key) != 0; });
    return Refresh(key);
}

bool CFrameCache::Put(const FrameKey& key, std::shared_ptr<const Entry> entry)
{
    const std::size_t bytes = entry->Bytes();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A replaced entry's bytes go before the bound is applied.
        if (const auto found = slots_.find(key); found != slots_.end()) Erase(found->second);
        if (bytes > max_bytes_) return false;
        while (bytes_ + bytes > max_bytes_) Erase(std::prev(order_.end()));
        order_.push_front({key, std::move(entry), bytes});
        slots_.emplace(key, order_.begin());
        bytes_ += bytes;
    }
    put_.notify_all();
    return true;
}

std::size_t CFrameCache::GetBytes() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

std::size_t CFrameCache::GetCount() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return order_.size();
}

}  // namespace vesk
