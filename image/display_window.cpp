#include "vesk/image/display_window.h"

#include <algorithm>
#include <cstdlib>

#include "vesk/image/messages.h"
#include "vesk/image/rescale.h"
#include "vesk/image/slider_range.h"
#include "vesk/image/window_text.h"

namespace vesk {

bool TakesModalityWindows(const CPixelSource& pixels)
{
    // 1-bit samples are shown as 0 and 255, palette indexes as colours.
    return pixels.GetDisplayLayout().frame.samples_per_pixel == 1 && pixels.GetDescription().bits_allocated > 1;
}

namespace {

// The centre and width in stored units as the display truncates them.
DisplayWindow Truncated(double center, double width, bool nega)
{
    return {TruncateToInt32(center), TruncateToInt32(width), nega};
}

// A negative slope turns the ramp of a window in modality units around.
bool Inverted(const CPixelSource& pixels)
{
    const bool inverted = pixels.GetDisplayLayout().inverted;
    return TakesModalityWindows(pixels) && RescaleOf(pixels.GetDescription()).slope < 0 ? !inverted : inverted;
}

}  // namespace

DisplayWindow FileWindow(const CPixelSource& pixels)
{
    const ImageDescription& d = pixels.GetDescription();
    double center = d.window_center.value_or(128.0), width = d.window_width.value_or(256.0);
    // The default stands for no window, so it is taken as it is.
    if (TakesModalityWindows(pixels)) {
        const Rescale rescale = RescaleOf(d);
        if (d.window_center) center = rescale.ToStored(center);
        if (d.window_width) width = rescale.WidthToStored(width);
    }
    return Truncated(center, width, Inverted(pixels));
}

DisplayWindow WithinPanel(const CPixelSource& pixels, DisplayWindow window)
{
    const DisplayLayout& layout = pixels.GetDisplayLayout();
    const SliderRange range = ComputeSliderRange(layout.bits_stored, layout.is_signed);
    window.center = std::clamp(window.center, range.minimum, std::max(range.minimum, range.maximum));
    window.width = std::clamp(window.width, 0, std::abs(range.maximum - range.minimum));
    return window;
}

DisplayWindow PanelWindow(const CPixelSource& pixels)
{
    return WithinPanel(pixels, FileWindow(pixels));
}

DisplayWindow StoredWindow(const CPixelSource& pixels, const WindowPreset& preset)
{
    const bool nega = Inverted(pixels);
    if (!TakesModalityWindows(pixels)) return Truncated(preset.center, preset.width, nega);
    const Rescale rescale = RescaleOf(pixels.GetDescription());
    return Truncated(rescale.ToStored(preset.center), rescale.WidthToStored(preset.width), nega);
}

WindowPreset ModalityWindow(const CPixelSource& pixels, int center, int width)
{
    if (!TakesModalityWindows(pixels)) return {double(center), double(width), {}};
    const Rescale rescale = RescaleOf(pixels.GetDescription());
    return {rescale.ToModality(center), rescale.WidthToModality(width), {}};
}

std::vector<WindowPreset> FileWindows(const CPixelSource& pixels)
{
    const ImageDescription& d = pixels.GetDescription();
    std::vector<WindowPreset> windows;
    const std::size_t pairs = std::min(d.window_centers.size(), d.window_widths.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::string name = i < d.window_explanations.size() ? d.window_explanations[i] : std::string();
        windows.push_back({d.window_centers[i], d.window_widths[i], name});
    }
    return windows;
}

std::vector<WindowPreset> CtWindows(const CPixelSource& pixels)
{
    if (pixels.GetDescription().modality != "CT" || !TakesModalityWindows(pixels) ||
        !RescaleOf(pixels.GetDescription()).present)
        return {};
    return {{40, 80, text::kBrainWindow},
            {40, 400, text::kSoftTissueWindow},
            {-600, 1500, text::kLungWindow},
            {400, 1800, text::kBoneWindow}};
}

DisplayWindow AutoWindow(const CPixelSource& pixels, std::int32_t lowest, std::int32_t highest)
{
    // Centre and width in modality units as the reference gives them: the
    // window of width max - min + 1 that starts at the smallest value.
    const Rescale rescale = TakesModalityWindows(pixels) ? RescaleOf(pixels.GetDescription()) : Rescale();
    double low = rescale.ToModality(lowest), high = rescale.ToModality(highest);
    if (low > high) std::swap(low, high);
    return StoredWindow(pixels, {(low + high + 1) / 2, high - low + 1, {}});
}

}  // namespace vesk
