#include "image/display_window.h"

#include <algorithm>
#include <cstdlib>

#include "image/slider_range.h"
#include "image/window_text.h"

namespace vesk {

DisplayWindow FileWindow(const CPixelSource& pixels)
{
    const ImageDescription& d = pixels.GetDescription();
    return {vesk::TruncateToInt32(d.window_center.value_or(128.0)), vesk::TruncateToInt32(d.window_width.value_or(256.0)),
            pixels.GetDisplayLayout().inverted};
}

DisplayWindow PanelWindow(const CPixelSource& pixels)
{
    DisplayWindow window = FileWindow(pixels);
    const DisplayLayout& layout = pixels.GetDisplayLayout();
    const vesk::SliderRange range = vesk::ComputeSliderRange(layout.bits_stored, layout.is_signed);
    window.center = std::clamp(window.center, range.minimum, std::max(range.minimum, range.maximum));
    window.width = std::clamp(window.width, 0, std::abs(range.maximum - range.minimum));
    return window;
}

}  // namespace vesk
