// A top-level window of the program besides its frame and dialogs, owned by
// one of its windows: it stays in front of its owner and goes with it. Its
// close box hides it, for the program to show it again.
#pragma once

#include "platform/wnd.h"

class COwnedWnd : public CWnd {
public:
    // Creates the window hidden, resizable, with the Shift-JIS `title` and a
    // client area of `width` x `height` pixels, centred on `owner`.
    bool CreateOwned(const char* title, int width, int height, CWnd* owner);
    // Raises the shown window above the program's others and gives it the
    // keys.
    void BringWindowToTop();
};
