// A trackbar: a horizontal slider over an integer range.
#pragma once

#include "platform/wnd.h"

class CSliderCtrl : public CWnd {
public:
    void SetRange(int minimum, int maximum, bool redraw = false);
    // Positions outside the range stop at its nearer end.
    void SetPos(int position);
    int GetPos() const;
};
