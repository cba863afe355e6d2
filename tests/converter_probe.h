// What the tests read of the display image that its users have no call for.
#pragma once

#include "image/dib_bits_converter.h"

namespace vesk::detail {

struct ConverterProbe {
    static int TableBuilds(const CDIBitsConverter& image) { return image.GetTableBuilds(); }
};

}  // namespace vesk::detail
