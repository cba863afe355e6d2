// The main window: menu, status bar, the view and the window/level panel.
#pragma once

#include "platform/frame_wnd.h"
#include "platform/status_bar.h"
#include "viewer/image_view.h"
#include "viewer/window_level_dlg.h"

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();

    // Repaints the view without erasing it first.
    void InvalidateView();
    // What File Open does once a path is chosen; also the command line's file.
    void OpenFile(const char* path);
    // The title: the program's name, and of a multi-frame file the frame
    // on screen, as "ﾌﾚｰﾑ 2/96", then the zoom other than 1:1, as "50%".
    void ShowFrameInTitle();

    // The window/level panel, for the view's right drag.
    CWindowLevelDlg& GetWindowLevelPanel() { return window_level_dlg; }

    bool OnCmdMsg(UINT id, CCmdUI* ui) override;
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    // A dropped file opens as File Open opens it; of several, the first.
    void OnDropFiles(const std::vector<std::string>& paths) override;

protected:
    bool OnCommand(UINT id, CCmdUI* ui) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSetFocus(CWnd* old) override;
    void OnDestroy() override;

private:
    void OnFileOpen();

    CStatusBar status_bar;
    CImageView view;
    CWindowLevelDlg window_level_dlg;
};
