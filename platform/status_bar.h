// The frame's status bar: a stretching message pane and key-state panes.
#pragma once

#include <vector>

#include "platform/wnd.h"

class wxStatusBar;

class CStatusBar : public CWnd {
public:
    // Its own Create stands beside the window's general one.
    using CWnd::Create;
    ~CStatusBar() override;

    // Creates the bar at the bottom of `parent`, a frame.
    bool Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id: ID_SEPARATOR for the message pane, indicator ids for
    // panes whose text (from the string table) shows while their key is on;
    // any other id gives a pane as wide as its string, whose text the
    // program sets.
    bool SetIndicators(const UINT* ids, int count);
    // Shift-JIS text into pane `index`.
    bool SetPaneText(int index, const char* text);
    // Refreshes the key-state panes.
    void UpdateIndicators();

private:
    std::vector<UINT> indicators_;
};
