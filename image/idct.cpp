#include "image/idct.h"

#include <algorithm>
#include <cmath>

namespace {

// One dimension, in place on eight values `stride` apart: the even part from
// the coefficients 0, 2, 4 and 6, the odd part from 1, 3, 5 and 7, each a
// butterfly with three or four products by constants.
inline void Transform(float* v, int stride)
{
    const float c0 = v[0], c1 = v[stride], c2 = v[2 * stride], c3 = v[3 * stride];
    const float c4 = v[4 * stride], c5 = v[5 * stride], c6 = v[6 * stride], c7 = v[7 * stride];

    const float sum04 = c0 + c4, difference04 = c0 - c4;
    const float sum26 = c2 + c6;
    const float rotated26 = (c2 - c6) * 1.414213562f - sum26;
    const float even0 = sum04 + sum26, even3 = sum04 - sum26;
    const float even1 = difference04 + rotated26, even2 = difference04 - rotated26;

    const float sum53 = c5 + c3, difference53 = c5 - c3;
    const float sum17 = c1 + c7, difference17 = c1 - c7;
    const float odd0 = sum17 + sum53;
    const float middle = (sum17 - sum53) * 1.414213562f;
    const float common = (difference53 + difference17) * 1.847759065f;
    const float low = difference17 * 1.082392200f - common;
    const float high = difference53 * -2.613125930f + common;
    const float odd1 = high - odd0;
    const float odd2 = middle - odd1;
    const float odd3 = low + odd2;

    v[0] = even0 + odd0;
    v[7 * stride] = even0 - odd0;
    v[stride] = even1 + odd1;
    v[6 * stride] = even1 - odd1;
    v[2 * stride] = even2 + odd2;
    v[5 * stride] = even2 - odd2;
    v[4 * stride] = even3 + odd3;
    v[3 * stride] = even3 - odd3;
}

// A transformed value as a sample: rounded and shifted, kept to 0 to `top`
// less a half. Clamped before it becomes an integer, which the largest
// coefficients would overflow.
inline std::uint16_t ToSample(float value, float offset, float top)
{
    return static_cast<std::uint16_t>(std::clamp(value + offset, 0.0f, top));
}

}  // namespace

void vesk::IdctScale(const std::uint16_t* quantisation, float* scale)
{
    // cos(k pi / 16) sqrt(2) for k > 0, and the two passes' factor of 8.
    const double pi = std::acos(-1.0);
    double factor[8];
    for (int k = 0; k < 8; ++k) factor[k] = k == 0 ? 1.0 : std::cos(k * pi / 16) * std::sqrt(2.0);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            scale[row * 8 + column] =
                static_cast<float>(quantisation[row * 8 + column] * factor[row] * factor[column] / 8);
}

void vesk::InverseDct(float* block, bool dc_only, int shift, int max, std::uint16_t* samples)
{
    const float offset = static_cast<float>(shift) + 0.5f;
    const float top = static_cast<float>(max) + 0.5f;
    if (dc_only) {
        std::fill(samples, samples + 64, ToSample(block[0], offset, top));
        return;
    }
    for (int column = 0; column < 8; ++column) {
        float* v = block + column;
        // A column of a DC term alone (most of them) is that term all along.
        if (v[8] == 0 && v[16] == 0 && v[24] == 0 && v[32] == 0 && v[40] == 0 && v[48] == 0 && v[56] == 0) {
            for (int row = 1; row < 8; ++row) v[row * 8] = v[0];
        } else {
            Transform(v, 8);
        }
    }
    for (int row = 0; row < 8; ++row) {
        float* v = block + row * 8;
        Transform(v, 1);
        for (int column = 0; column < 8; ++column) samples[row * 8 + column] = ToSample(v[column], offset, top);
    }
}
