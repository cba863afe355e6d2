#include "vesk/image/ybr_full.h"

#include <array>
#include <cmath>

namespace {

std::uint8_t Clamp(double v)
{
    const long rounded = std::lround(v);
    return static_cast<std::uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

// Rounds the whole sum once, as the formulas do, from each chroma sample's
// share looked up in a table.
struct Shares {
    std::array<double, 256> red_cr, green_cb, green_cr, blue_cb;
    Shares()
    {
        for (int i = 0; i < 256; ++i) {
            const double c = i - 128.0;
            red_cr[i] = 1.402 * c;
            green_cb[i] = -0.344136 * c;
            green_cr[i] = -0.714136 * c;
            blue_cb[i] = 1.772 * c;
        }
    }
};

}  // namespace

void vesk::YbrFullToRgb(std::uint8_t* samples, std::size_t pixels)
{
    static const Shares shares;
    for (std::size_t i = 0; i < pixels; ++i, samples += 3) {
        const double y = samples[0];
        const int cb = samples[1], cr = samples[2];
        samples[0] = Clamp(y + shares.red_cr[cr]);
        samples[1] = Clamp(y + shares.green_cb[cb] + shares.green_cr[cr]);
        samples[2] = Clamp(y + shares.blue_cb[cb]);
    }
}
