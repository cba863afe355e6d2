// Inside the layer: icon resources as toolkit images.
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

#include "platform/win_types.h"

// The image of icon `id` of that size, or an invalid bitmap.
wxBitmap IconBitmap(UINT id, int size);
// Every image of icon `id`, for a window's title bar and task list.
wxIconBundle IconBundle(UINT id);
