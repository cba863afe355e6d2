// The windows a frame can be shown with: the file's own, the usual CT
// presets and one from the frame's samples, each as the display takes it
// (in stored sample units).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk/image/pixel_source.h"

namespace vesk {

struct DisplayWindow {
    int center = 128;
    int width = 256;
    bool nega = false;  // MONOCHROME1
};

// A window as the file or the user states it: in modality units where the
// file rescales, else in stored units.
struct WindowPreset {
    double center = 0;
    double width = 0;
    std::string name;  // Shift-JIS: the file's explanation, or the preset's name
};

// The window the file gives (centre 128 and width 256 without one), as the
// display takes it: a grey image's window taken back to stored units,
// inverted where the slope is negative.
DisplayWindow FileWindow(const CPixelSource& pixels);

// The same within the ranges of the viewer's window sliders, which is how
// the viewer shows the image from the panel's first tick on.
DisplayWindow PanelWindow(const CPixelSource& pixels);
// Any window held within those ranges.
DisplayWindow WithinPanel(const CPixelSource& pixels, DisplayWindow window);

// `preset` as the display takes it, the image's inversion with it.
DisplayWindow StoredWindow(const CPixelSource& pixels, const WindowPreset& preset);
// A stored window in the file's units, for showing it to the user.
WindowPreset ModalityWindow(const CPixelSource& pixels, int center, int width);

// Every centre and width pair the file holds, named by its explanation.
std::vector<WindowPreset> FileWindows(const CPixelSource& pixels);
// The usual CT windows (brain, soft tissue, lung, bone) for a grey CT image
// that rescales, else none.
std::vector<WindowPreset> CtWindows(const CPixelSource& pixels);
// The window from the smallest to the largest stored value of a frame, as
// the reference toolkit's min-max window gives it.
DisplayWindow AutoWindow(const CPixelSource& pixels, std::int32_t lowest, std::int32_t highest);

// Whether the image is grey with its stored values as display samples, so
// that windows in modality units apply to it.
bool TakesModalityWindows(const CPixelSource& pixels);

}  // namespace vesk
