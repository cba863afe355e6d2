#include "viewer/pixel_readout.h"

#include <cstdio>

#include "vesk/image/display_window.h"
#include "vesk/image/pixel_source.h"
#include "vesk/image/rescale.h"
#include "viewer/messages.h"

namespace vesk {

namespace {

std::string Unit(const ImageDescription& description)
{
    return description.modality == "CT" ? " HU" : "";
}

}  // namespace

std::string ReadoutNumber(double value)
{
    char number[32];
    std::snprintf(number, sizeof number, "%.6g", value == 0 ? 0.0 : value);
    return number;
}

std::string PixelReadout(int column, int row, const std::int32_t* samples, int count,
                         const ImageDescription& description, std::int32_t index)
{
    std::string text = "x " + std::to_string(column) + "  y " + std::to_string(row) + "  " + text::kPixelValue;
    if (index >= 0) {
        text += " " + std::to_string(index) + " (";
        for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::to_string(samples[i]);
        return text + ")";
    }
    for (int i = 0; i < count; ++i) text += " " + std::to_string(samples[i]);
    const Rescale rescale = RescaleOf(description);
    if (count == 1 && rescale.present)
        text += " = " + ReadoutNumber(rescale.ToModality(samples[0])) + Unit(description);
    return text;
}

std::string WindowReadout(const CPixelSource& pixels, int center, int width)
{
    const WindowPreset shown = ModalityWindow(pixels, center, width);
    std::string text = "C " + ReadoutNumber(shown.center) + "  W " + ReadoutNumber(shown.width);
    if (TakesModalityWindows(pixels) && RescaleOf(pixels.GetDescription()).present)
        text += Unit(pixels.GetDescription());
    return text;
}

}  // namespace vesk
