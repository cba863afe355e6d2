// Work shared out among threads in bands: every item done once, in bands
// that follow one another, however the work is sized.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "image/parallel_bands.h"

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

}  // namespace
