#include "vesk/image/jpeg_dct_frame.h"

#include <algorithm>

namespace {

std::size_t Quotient(std::size_t a, std::size_t b)  // rounded up
{
    return (a + b - 1) / b;
}

}  // namespace

bool vesk::jpeg::DctFrame::Lay(const FrameHeader& header, const vesk::CFrameLayout& layout)
{
    precision = header.precision;
    count = header.count;
    max_horizontal = max_vertical = 1;
    for (std::size_t c = 0; c < count; ++c) {
        const FrameComponent& from = header.components[c];
        if (from.horizontal < 1 || from.horizontal > 4 || from.vertical < 1 || from.vertical > 4) return false;
        max_horizontal = std::max(max_horizontal, from.horizontal);
        max_vertical = std::max(max_vertical, from.vertical);
    }
    const auto columns = static_cast<std::size_t>(layout.columns), rows = static_cast<std::size_t>(layout.rows);
    const auto h_max = static_cast<std::size_t>(max_horizontal), v_max = static_cast<std::size_t>(max_vertical);
    mcus_x = Quotient(columns, 8 * h_max);
    mcus_y = Quotient(rows, 8 * v_max);
    for (std::size_t c = 0; c < count; ++c) {
        const FrameComponent& from = header.components[c];
        DctComponent& to = components[c];
        to = DctComponent();
        to.horizontal = from.horizontal;
        to.vertical = from.vertical;
        if (max_horizontal % to.horizontal != 0 || max_vertical % to.vertical != 0) return false;
        to.quantisation_slot = from.quantisation;
        const auto h = static_cast<std::size_t>(to.horizontal), v = static_cast<std::size_t>(to.vertical);
        to.width = Quotient(columns * h, h_max);
        to.height = Quotient(rows * v, v_max);
        to.blocks_x = Quotient(to.width, 8);
        to.blocks_y = Quotient(to.height, 8);
        to.stride = mcus_x * h;
        to.coefficients.assign(to.stride * mcus_y * v * 64, 0);
        to.approximation.fill(-1);
    }
    return true;
}

std::size_t vesk::jpeg::DctFrame::Blocks() const
{
    std::size_t blocks = 0;
    for (std::size_t c = 0; c < count; ++c) blocks += components[c].blocks_x * components[c].blocks_y;
    return blocks;
}
