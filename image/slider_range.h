// The range of the window panel's centre slider for an image.
#pragma once

namespace vesk {

struct SliderRange {
    int minimum;
    int maximum;
};

// Every sample value that `bits_stored` bits can hold, signed or not. Bits
// stored outside 1..16, which no supported image has, are taken as the
// nearest of the two.
SliderRange ComputeSliderRange(int bits_stored, bool is_signed);

}  // namespace vesk
