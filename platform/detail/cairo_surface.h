// Inside the layer: a cairo surface owned by one object.
#pragma once

#include <cairo.h>

#include <memory>

struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
