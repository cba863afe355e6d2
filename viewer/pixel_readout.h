// The status bar's texts for the image under the pointer and for the window
// it is shown with, in the file's units where it rescales.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

struct ImageDescription;
class CPixelSource;

// A value as the status bar and the menus show it: up to six significant
// digits, without trailing zeros.
std::string ReadoutNumber(double value);

// "x 120  y 87  値 1043", "x 3  y 4  値 255 0 128" for colour, and
// "... = -21 HU" (the unit for CT alone) where the file rescales; Shift-JIS.
// `index`, a palette image's stored index, is the value, its colour after
// it: "値 192 (255 0 128)"; negative for other images.
std::string PixelReadout(int column, int row, const std::int32_t* samples, int count,
                         const ImageDescription& description, std::int32_t index = -1);

// "C 40  W 400 HU": the stored window `center` and `width` in modality units
// where the file rescales (the unit for CT alone), else as they are.
std::string WindowReadout(const CPixelSource& pixels, int center, int width);

}  // namespace vesk
