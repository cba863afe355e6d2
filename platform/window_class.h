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
// The toolkit's border flag for these window styles.
long ToolkitBorder(DWORD style, DWORD ex_style);
