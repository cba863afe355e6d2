#include "viewer/pixel_readout.h"

#include <cmath>
#include <cstdio>

#include "image/pixel_source.h"
#include "viewer/messages.h"

namespace vesk {

std::string PixelReadout(int column, int row, const std::int32_t* samples, int count,
                         const ImageDescription& description)
{
    std::string text = "x " + std::to_string(column) + "  y " + std::to_string(row) + "  " + text::kPixelValue;
    for (int i = 0; i < count; ++i) text += " " + std::to_string(samples[i]);
    if (count == 1 && (description.rescale_slope || description.rescale_intercept)) {
        const double value =
            samples[0] * description.rescale_slope.value_or(1.0) + description.rescale_intercept.value_or(0.0);
        // Up to six significant digits, without trailing zeros.
        char number[32];
        std::snprintf(number, sizeof number, "%.6g", value == 0 ? 0.0 : value);
        text += std::string(" = ") + number;
        if (description.modality == "CT") text += " HU";
    }
    return text;
}

}  // namespace vesk
