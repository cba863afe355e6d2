#include "vesk/image/jpeg_block_smoothing.h"

#include <algorithm>
#include <array>

namespace {

// The estimated coefficients by zigzag index (1 to 5): where each is in
// natural order, and the weight of its sum of neighbouring DC differences.
struct Estimate {
    std::size_t natural;
    std::int64_t weight;
};
constexpr std::array<Estimate, 6> kEstimates{{{0, 0}, {1, 36}, {8, 36}, {16, 9}, {9, 5}, {2, 9}}};

// A coefficient of quantisation step `step` from `sum` (the weight times the
// DC step times the DC differences), rounded, its magnitude kept below the
// bits still to come (`bits`, the point transform so far; none before the
// coefficient's first scan).
std::int16_t Predicted(std::int64_t sum, std::int64_t step, int bits)
{
    const std::int64_t magnitude = sum >= 0 ? sum : -sum;
    auto predicted = static_cast<int>(((step << 7) + magnitude) / (step << 8));
    if (bits > 0 && predicted >= 1 << bits) predicted = (1 << bits) - 1;
    return static_cast<std::int16_t>(sum >= 0 ? predicted : -predicted);
}

}  // namespace

bool vesk::jpeg::Smooths(const DctFrame& frame)
{
    if (!frame.progressive) return false;
    bool useful = false;
    for (std::size_t c = 0; c < frame.count; ++c) {
        const DctComponent& component = frame.components[c];
        if (!component.scanned || component.approximation[0] < 0) return false;
        for (std::size_t k = 0; k < kEstimates.size(); ++k) {
            if (component.quantisation[kEstimates[k].natural] == 0) return false;
            if (k > 0 && component.approximation[k] != 0) useful = true;
        }
    }
    return useful;
}

void vesk::jpeg::SmoothedBlock(const DctComponent& component, std::size_t x, std::size_t y, std::int16_t* block)
{
    const std::int16_t* own = component.Block(x, y);
    std::copy(own, own + 64, block);
    // The DC of the neighbours, the block's own standing in past the edges:
    // dc[row][column], the block at [1][1].
    const std::size_t rows[3] = {y > 0 ? y - 1 : y, y, std::min(y + 1, component.blocks_y - 1)};
    const std::size_t columns[3] = {x > 0 ? x - 1 : x, x, std::min(x + 1, component.blocks_x - 1)};
    std::int64_t dc[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) dc[r][c] = component.Block(columns[c], rows[r])[0];
    const std::int64_t sums[6] = {0,
                                  dc[1][0] - dc[1][2],
                                  dc[0][1] - dc[2][1],
                                  dc[0][1] + dc[2][1] - 2 * dc[1][1],
                                  dc[0][0] - dc[0][2] - dc[2][0] + dc[2][2],
                                  dc[1][0] + dc[1][2] - 2 * dc[1][1]};
    const std::int64_t dc_step = component.quantisation[0];
    for (std::size_t k = 1; k < kEstimates.size(); ++k) {
        const int bits = component.approximation[k];
        std::int16_t& coefficient = block[kEstimates[k].natural];
        if (bits == 0 || coefficient != 0) continue;
        coefficient =
            Predicted(kEstimates[k].weight * dc_step * sums[k], component.quantisation[kEstimates[k].natural], bits);
    }
}
