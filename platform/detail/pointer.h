// Inside the layer only: where the pointer is, asked of the display at once,
// for the moments the toolkit's own pointer events come late (beside the
// desktop's thin scroll bars).
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Whether the pointer is over `window` now (over its inside or its scroll
// bars, with no other window of the program on top), and where, in the
// window's coordinates.
bool PointerOver(wxWindow* window, wxPoint& where);
