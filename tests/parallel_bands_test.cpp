// Work shared out among threads in bands: every item done once, in bands
// that follow one another, however the work is sized.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "vesk/image/cpu_count.h"
#include "vesk/image/parallel_bands.h"

namespace {

TEST(ForEachBandTest, EveryItemOnceInContiguousBands)
{
    struct Case {
        int count;
        std::int64_t cost;
    };
    // None, one item however costly, few costly items, many cheap ones, many
    // costly ones.
    const Case cases[] = {{0, 1}, {1, std::int64_t{1} << 40}, {3, std::int64_t{1} << 30}, {1000, 1}, {1000, 1 << 20}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> done(static_cast<std::size_t>(c.count));
        std::mutex mutex;
        std::vector<std::pair<int, int>> bands;
        vesk::ForEachBand(c.count, c.cost, [&](int first, int end) {
            for (int i = first; i < end; ++i) ++done[static_cast<std::size_t>(i)];
            std::lock_guard<std::mutex> lock(mutex);
            bands.emplace_back(first, end);
        });
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(done[static_cast<std::size_t>(i)], 1) << c.count << ": " << i;
        std::sort(bands.begin(), bands.end());
        int next = 0;
        for (const auto& [first, end] : bands) {
            EXPECT_EQ(first, next) << c.count << " items";
            EXPECT_LT(first, end) << c.count << " items: an empty band";
            next = end;
        }
        EXPECT_EQ(next, c.count);
    }
}

// The calling thread pinned to the first `cpus` CPUs of its mask, as
// `taskset` pins a process, for the test's span.
class Pinned {
public:
    explicit Pinned(int cpus)
    {
        EXPECT_EQ(sched_getaffinity(0, sizeof before_, &before_), 0);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cpus; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &pinned);
                ++kept;
            }
        }
        EXPECT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
    }
    ~Pinned() { sched_setaffinity(0, sizeof before_, &before_); }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

private:
    cpu_set_t before_;
};

// The threads follow the CPUs the process may use, not those of the machine:
// pinned to one, every band runs on the calling thread.
TEST(ForEachBandTest, OneCpuStartsNoThread)
{
    const Pinned pinned(1);
    EXPECT_EQ(vesk::UsableCpuCount(), 1u);
    std::vector<std::thread::id> ran;
    vesk::ForEachBand(4096, 4096, [&](int, int) { ran.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(ran, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST(ForEachBandTest, CpuCountIsTheAffinityMask)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one CPU only";
    EXPECT_EQ(vesk::UsableCpuCount(), static_cast<unsigned>(CPU_COUNT(&all)));
    const Pinned pinned(2);
    EXPECT_EQ(vesk::UsableCpuCount(), 2u);
}

}  // namespace
