// The sunken edge of a window with WS_EX_CLIENTEDGE, drawn by the layer
// around the window instead of by the theme inside it, so that every pixel
// of the window's client area is its own.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Pixels the edge takes on each side.
inline constexpr int kClientEdge = 2;

// A borderless window at `rect` in `parent` that draws the edge and keeps
// its one child window inside it, kClientEdge pixels in on every side.
wxWindow* NewClientEdge(wxWindow* parent, const wxRect& rect);
// Where the child of an edge at `rect` goes, in the edge's coordinates.
wxRect ClientEdgeInside(const wxRect& rect);
