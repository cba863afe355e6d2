// Inside the layer: command and window ids are mapped to ids of the
// toolkit's own range (it takes none above 0x7FFF), one for one.
#pragma once

#include "platform/win_types.h"

int ToolkitCommandId(UINT command);
// The command of a toolkit id, or 0 for an id that stands for none.
UINT CommandFromToolkit(int id);
