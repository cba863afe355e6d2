#include "vesk/image/slider_range.h"

#include <algorithm>

vesk::SliderRange vesk::ComputeSliderRange(int bits_stored, bool is_signed)
{
    const int p = 1 << std::clamp(bits_stored, 1, 16);
    if (is_signed) return {-(p / 2), p / 2 - 1};
    return {0, p - 1};
}
