// A one-line text field. Each change of its text is command `id` of the
// window it was created in, as the click of a dialog's button is.
#pragma once

#include <string>

#include "platform/wnd.h"

class CEdit : public CWnd {
public:
    // Its own Create stands beside the window's general one.
    using CWnd::Create;
    // A child window of `parent`, empty.
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The grey text shown while the field is empty, as Shift-JIS.
    void SetCueBanner(const char* text);
    // The text, as UTF-8: what a person types is not bound to Shift-JIS.
    std::string GetText() const;
    // The height the field needs for a line of its font.
    int GetIdealHeight() const;
};
