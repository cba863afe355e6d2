// Inside the layer: registered window classes and style translation.
#pragma once

#include <string>

#include "platform/win_types.h"

struct WindowClass {
    std::string name;
    UINT style;
    int cursor;
    int background;
    int icon;
};

const WindowClass* FindWindowClass(const char* name);
// The virtual-key code of the keys windows take themselves (Page Up, Page
// Down, Home, End); 0 for the others.
UINT VirtualKey(int toolkit_key);
// The toolkit's border flag for these window styles.
long ToolkitBorder(DWORD style, DWORD ex_style);
