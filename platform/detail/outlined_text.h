// Inside the layer: what an outlined text block holds, for the context that
// draws it.
#pragma once

#include <string>
#include <vector>

#include "platform/detail/cairo_surface.h"
#include "platform/outlined_text.h"

struct COutlinedText::Impl {
    std::string family;  // UTF-8
    int point_size;
    Align align;
    std::vector<std::string> lines;
    // The lines drawn, with transparent pixels around them; none without
    // lines.
    CairoSurface surface;
};
