// The status bar's text for the image pixel under the pointer: its place
// and stored samples, and with a rescale in the file its modality value.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

struct ImageDescription;

// "x 120  y 87  値 1043", "x 3  y 4  値 255 0 128" for colour, and
// "... = -21 HU" (the unit for CT alone) where the file rescales; Shift-JIS.
std::string PixelReadout(int column, int row, const std::int32_t* samples, int count,
                         const ImageDescription& description);

}  // namespace vesk
