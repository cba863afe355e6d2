#include "vesk/image/parallel_bands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "vesk/image/cpu_count.h"

namespace vesk {

namespace {

// The samples a thread must have to be worth starting, and the most threads
// a picture is split among.
constexpr std::int64_t kSamplesPerThread = std::int64_t{1} << 18;
constexpr unsigned kMostThreads = 16;

}  // namespace

void ForEachBand(int count, std::int64_t cost, const std::function<void(int first, int end)>& work)
{
    if (count <= 0) return;
    const unsigned cores = std::min(UsableCpuCount(), kMostThreads);
    const std::int64_t wanted = static_cast<std::int64_t>(count) * std::max<std::int64_t>(cost, 1) / kSamplesPerThread;
    const int bands = static_cast<int>(std::clamp<std::int64_t>(wanted, 1, std::min<std::int64_t>(cores, count)));
    const auto band_end = [&](int band) { return static_cast<int>(static_cast<std::int64_t>(count) * band / bands); };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(bands));
    for (int band = 1; band < bands; ++band) {
        try {
            threads.emplace_back(work, band_end(band), band_end(band + 1));
        } catch (const std::system_error&) {
            // No thread to be had: this one does the band.
            work(band_end(band), band_end(band + 1));
        }
    }
    work(0, band_end(1));
    for (std::thread& thread : threads) thread.join();
}

}  // namespace vesk
