// A JPEG component's samples brought up to the frame's resolution as the IJG
// library does by default: components of half the width, or of half the
// width and height, by its "fancy" triangle filter (each output sample
// three quarters of the nearest input and a quarter of the next, in each
// direction that is halved), every other ratio by repeating samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk::jpeg {

// A component's decoded samples: `width` x `height` of them, rows `stride`
// apart.
struct SamplePlane {
    const std::uint16_t* samples = nullptr;
    std::size_t stride = 0;
    std::size_t width = 0;
    std::size_t height = 0;
};

class CUpsampler {
public:
    // For a plane whose samples stand for `horizontal` x `vertical` of the
    // frame's, whole numbers, and a frame `columns` wide.
    CUpsampler(const SamplePlane& plane, int horizontal, int vertical, std::size_t columns);

    // The samples of the frame's row `y`, at least `columns` of them; valid
    // until the next call.
    const std::uint16_t* Row(std::size_t y);

private:
    enum class Kind { kSame, kRepeat, kFancyWidth, kFancyBoth };

    SamplePlane plane_;
    std::size_t horizontal_;
    std::size_t vertical_;
    std::size_t columns_;
    Kind kind_;
    std::vector<std::uint16_t> row_;
    std::vector<int> sums_;  // vertical sums of the two-way filter, an edge copy each side
};

}  // namespace vesk::jpeg
