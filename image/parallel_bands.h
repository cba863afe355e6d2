// Work over the rows of a picture, split into bands that threads take at
// once, so that a large picture converts in a fraction of the time.
#pragma once

#include <cstdint>
#include <functional>

namespace vesk {

// Runs work(first, end) over bands that together cover [0, count), each band
// on a thread of its own when the work pays for them: `cost` is what one item
// costs, in samples. Returns when every band is done.
void ForEachBand(int count, std::int64_t cost, const std::function<void(int first, int end)>& work);

}  // namespace vesk
