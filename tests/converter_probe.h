// What the tests read of the display image that its users have no call for.
#pragma once

#include "vesk/image/dib_bits_converter.h"

namespace vesk::detail {

struct ConverterProbe {
    // How often the window table was built; it is built lazily, once per
    // change of the window.
    static int TableBuilds(const CDIBitsConverter& image) { return image.table_builds; }
};

}  // namespace vesk::detail
