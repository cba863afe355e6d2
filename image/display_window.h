// The window a frame is first shown with.
#pragma once

#include "image/pixel_source.h"

namespace vesk {

struct DisplayWindow {
    int center = 128;
    int width = 256;
    bool nega = false;  // MONOCHROME1
};

// The window the file gives (centre 128 and width 256 without one), as the
// display takes it.
DisplayWindow FileWindow(const CPixelSource& pixels);

// The same within the ranges of the viewer's window sliders, which is how
// the viewer shows the image from the panel's first tick on.
DisplayWindow PanelWindow(const CPixelSource& pixels);

}  // namespace vesk
