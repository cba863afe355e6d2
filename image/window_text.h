// The window centre and width as the display image takes them.
#pragma once

#include <cstdint>

namespace vesk {

// Truncates toward zero; values beyond the 32-bit range saturate.
std::int32_t TruncateToInt32(double value);

}  // namespace vesk
