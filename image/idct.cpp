#include "vesk/image/idct.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

constexpr int kConstBits = 13;

// A constant of the factorisation in kConstBits fraction bits, rounded.
constexpr std::int64_t Fix(double x)
{
    return static_cast<std::int64_t>(x * (1 << kConstBits) + 0.5);
}

// Rounded to nearest, ties up, by an arithmetic shift, as the library does.
constexpr std::int64_t Descale(std::int64_t x, int n)
{
    return (x + (std::int64_t{1} << (n - 1))) >> n;
}

// One dimension of eight values, each scaled up by kConstBits: the even
// part from inputs 0, 2, 4 and 6 (a rotation of 2 and 6), the odd part from
// 1, 3, 5 and 7 (rotations sharing one product). The library's intermediate
// values are at least 64 bits on this platform, as these are, so that a
// hostile frame's overflow is the library's too.
inline void OneDimension(const std::int64_t* in, std::int64_t* out)
{
    constexpr std::int64_t kOne = std::int64_t{1} << kConstBits;
    const std::int64_t rotated = (in[2] + in[6]) * Fix(0.541196100);
    const std::int64_t even2 = rotated - in[6] * Fix(1.847759065);
    const std::int64_t even3 = rotated + in[2] * Fix(0.765366865);
    const std::int64_t sum04 = (in[0] + in[4]) * kOne, difference04 = (in[0] - in[4]) * kOne;
    const std::int64_t e0 = sum04 + even3, e3 = sum04 - even3, e1 = difference04 + even2, e2 = difference04 - even2;

    const std::int64_t shared = (in[7] + in[5] + in[3] + in[1]) * Fix(1.175875602);
    const std::int64_t z71 = (in[7] + in[1]) * -Fix(0.899976223);
    const std::int64_t z53 = (in[5] + in[3]) * -Fix(2.562915447);
    const std::int64_t z73 = (in[7] + in[3]) * -Fix(1.961570560) + shared;
    const std::int64_t z51 = (in[5] + in[1]) * -Fix(0.390180644) + shared;
    const std::int64_t o7 = in[7] * Fix(0.298631336) + z71 + z73;
    const std::int64_t o5 = in[5] * Fix(2.053119869) + z53 + z51;
    const std::int64_t o3 = in[3] * Fix(3.072711026) + z53 + z73;
    const std::int64_t o1 = in[1] * Fix(1.501321110) + z71 + z51;

    out[0] = e0 + o1;
    out[7] = e0 - o1;
    out[1] = e1 + o3;
    out[6] = e1 - o3;
    out[2] = e2 + o5;
    out[5] = e2 - o5;
    out[3] = e3 + o7;
    out[4] = e3 - o7;
}

// The library's range-limit table of the transform's output for samples of
// `bits`, indexed by a result's low bits (a quarter past the top saturates,
// further out wraps to 0 and back): what a hostile frame's overflow gives.
std::vector<std::uint16_t> RangeLimit(int bits)
{
    const std::size_t range = std::size_t{1} << bits, centre = range / 2;
    std::vector<std::uint16_t> limit(4 * range, 0);
    for (std::size_t i = 0; i < 4 * range; ++i) {
        if (i < range - centre)
            limit[i] = static_cast<std::uint16_t>(i + centre);
        else if (i < 2 * range)
            limit[i] = static_cast<std::uint16_t>(range - 1);
        else if (i >= 4 * range - centre)
            limit[i] = static_cast<std::uint16_t>(i - (4 * range - centre));
    }
    return limit;
}

}  // namespace

vesk::CInverseDct::CInverseDct(int precision)
    // 12-bit samples keep one fraction bit between the passes, not two, so
    // that the library's 32-bit workspace holds them; their table entries are
    // 32-bit, those of 8-bit samples 16-bit.
    : pass1_bits_(precision == 12 ? 1 : 2), wide_multipliers_(precision == 12), range_mask_((4u << precision) - 1)
{
    static const std::vector<std::uint16_t> eight = RangeLimit(8), twelve = RangeLimit(12);
    limit_ = precision == 12 ? twelve.data() : eight.data();
}

void vesk::CInverseDct::Transform(const std::int16_t* coefficients, const std::uint16_t* quantisation,
                                  std::uint16_t* samples, std::size_t stride) const
{
    const bool wide = wide_multipliers_;
    auto dequantise = [wide](std::int16_t coefficient, std::uint16_t step) {
        return std::int64_t{coefficient} * (wide ? std::int64_t{step} : std::int64_t{static_cast<std::int16_t>(step)});
    };
    // Columns first, into the library's workspace of 32-bit values.
    std::array<std::int32_t, 64> workspace;
    std::int64_t in[8], out[8];
    const std::int64_t pass1_scale = std::int64_t{1} << pass1_bits_;
    for (int column = 0; column < 8; ++column) {
        const std::int16_t* c = coefficients + column;
        // A column of a DC term alone (most of them) is that term all along.
        if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
            const auto dc = static_cast<std::int32_t>(dequantise(c[0], quantisation[column]) * pass1_scale);
            for (int row = 0; row < 8; ++row) workspace[static_cast<std::size_t>(row * 8 + column)] = dc;
            continue;
        }
        for (int row = 0; row < 8; ++row) in[row] = dequantise(c[row * 8], quantisation[row * 8 + column]);
        OneDimension(in, out);
        for (int row = 0; row < 8; ++row)
            workspace[static_cast<std::size_t>(row * 8 + column)] =
                static_cast<std::int32_t>(Descale(out[row], kConstBits - pass1_bits_));
    }
    const auto mask = static_cast<std::int64_t>(range_mask_);
    const int shift = kConstBits + pass1_bits_ + 3;
    for (int row = 0; row < 8; ++row) {
        const std::int32_t* w = workspace.data() + row * 8;
        std::uint16_t* s = samples + static_cast<std::size_t>(row) * stride;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            std::fill(s, s + 8, limit_[Descale(w[0], pass1_bits_ + 3) & mask]);
            continue;
        }
        for (int column = 0; column < 8; ++column) in[column] = w[column];
        OneDimension(in, out);
        for (int column = 0; column < 8; ++column) s[column] = limit_[Descale(out[column], shift) & mask];
    }
}
