// The main window: menu, status bar, the view and the window/level panel.
#pragma once

#include <vector>

#include "image/display_window.h"
#include "platform/frame_wnd.h"
#include "platform/status_bar.h"
#include "viewer/image_view.h"
#include "viewer/tag_window.h"
#include "viewer/window_choices.h"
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
    // The status bar's window pane: the window the picture is shown with,
    // in the file's units.
    void ShowWindowLevel();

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
    // View > Tags: the tag window, in front.
    void OnViewTags();
    // Edit > Copy: the picture as the view shows it, to the clipboard.
    void OnEditCopy();
    // The window submenu's items for the loaded image, and choosing one.
    void SetWindowChoices();
    void OnWindowChoice(int index);
    // The item of the window the loaded file opens with is the chosen one.
    void OpenedWithFileWindow();
    // The window item `index` gives the loaded image.
    vesk::DisplayWindow ChoiceWindow(int index) const;
    // Whether item `index` is the one the picture is shown with.
    bool IsChosenWindow(int index) const;

    CStatusBar status_bar;
    CImageView view;
    CWindowLevelDlg window_level_dlg;
    CTagWindow tag_window;
    std::vector<vesk::WindowChoice> window_choices;
    // The item last chosen (-1: none) and the window it gave.
    int chosen_window = -1;
    vesk::DisplayWindow chosen;
};
