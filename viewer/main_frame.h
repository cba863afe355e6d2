// The main window: menu, status bar, the view and the window/level panel,
// and what is open in them: one file, or the series of a study.
#pragma once

#include <string>
#include <vector>

#include "platform/frame_wnd.h"
#include "platform/status_bar.h"
#include "platform/win_app.h"
#include "vesk/image/display_window.h"
#include "viewer/frame_cache.h"
#include "viewer/image_view.h"
#include "viewer/open_study.h"
#include "viewer/prefetch.h"
#include "viewer/scan_thread.h"
#include "viewer/tag_window.h"
#include "viewer/window_choices.h"
#include "viewer/window_level_dlg.h"

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();

    // Repaints the view without erasing it first.
    void InvalidateView();
    // What the command line and a drop open: one file as File Open opens
    // it; a folder, a DICOMDIR or several files as a study, scanned.
    void OpenPaths(const std::vector<std::string>& paths);
    // What File Open does once a path is chosen.
    void OpenFile(const char* path);
    // What File > Open Folder does once a folder is chosen: the scan of
    // `paths` starts, and their images show as it finds them.
    void OpenStudy(const std::vector<std::string>& paths);
    // Page Down, Page Up, Home and End: another image of the series shown
    // (a frame of one file alone); cine stops.
    void PageThrough(vesk::Page page);
    // The title: the program's name, then where one is (vesk::PlaceText),
    // then the zoom other than 1:1, as "50%".
    void ShowFrameInTitle();

    // What is open, for the benchmarks.
    const vesk::COpenStudy& GetStudy() const { return study; }

    // The window/level panel, for the view's right drag.
    CWindowLevelDlg& GetWindowLevelPanel() { return window_level_dlg; }
    // The status bar's window pane: the window the picture is shown with,
    // in the file's units.
    void ShowWindowLevel();

    bool OnCmdMsg(UINT id, CCmdUI* ui) override;
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    // Dropped files open as the command line's do.
    void OnDropFiles(const std::vector<std::string>& paths) override;

protected:
    bool OnCommand(UINT id, CCmdUI* ui) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSetFocus(CWnd* old) override;
    void OnDestroy() override;
    // Cine's next image.
    void OnTimer(UINT_PTR id) override;

private:
    void OnFileOpen();
    void OnFileOpenFolder();
    // View > Tags: the tag window, in front.
    void OnViewTags();
    // Edit > Copy: the picture as the view shows it, to the clipboard.
    void OnEditCopy();
    // Ctrl+Page Down and Ctrl+Page Up: the first image of the next and the
    // previous series; cine stops.
    void OnNextSeries();
    void OnPreviousSeries();
    // View > Play (P): cine through the series shown, or its end.
    void OnViewCine();
    void StopCine();
    // The window submenu's items for the loaded image, the one chosen
    // kept; the same as the file opens, its window chosen; choosing one.
    void ListWindowChoices();
    void SetWindowChoices();
    void OnWindowChoice(int index);
    // The item of the window the loaded file opens with is the chosen one.
    void OpenedWithFileWindow();
    // The window item `index` gives the loaded image.
    vesk::DisplayWindow ChoiceWindow(int index) const;
    // Whether item `index` is the one the picture is shown with.
    bool IsChosenWindow(int index) const;

    // What is open goes: a scan under way is cancelled, cine stops, the
    // reading ahead lets its file go.
    void CloseStudy();
    // A scan's report: the study as far as it is known, its first image
    // shown once there is one.
    void OnScanReport(vesk::ScanReport report);
    // Shows the image the study has shown now. Within the series shown
    // before, the window, the inversion and the zoom stay; another series
    // opens as File Open opens a file. A failure is said once an image, as
    // the last thing done. The reading ahead goes on in `direction`.
    void ShowStudyImage(bool same_series, vesk::Paging direction = vesk::Paging::Forward);
    // What a newly opened image shows: the view 1:1, the file's window in
    // the image and the panel, the title, the tag window.
    void ShowOpened();
    // The series submenu's items, the shown series' keys for the reading
    // ahead, and the title, after a change of the study.
    void StudyChanged();
    // Hands the images around the one shown to the reading ahead.
    void ReadAhead(vesk::Paging direction);

    CStatusBar status_bar;
    CImageView view;
    CWindowLevelDlg window_level_dlg;
    CTagWindow tag_window;
    std::vector<vesk::WindowChoice> window_choices;
    // The item last chosen (-1: none) and the window it gave.
    int chosen_window = -1;
    vesk::DisplayWindow chosen;

    vesk::COpenStudy study;
    // The file of the image shown last, which the tag window shows.
    std::string shown_path;
    // The images of the scan under way, as they came, and the series
    // submenu's items as last set.
    std::vector<vesk::ImageKeys> scanned;
    std::vector<std::string> series_items;
    vesk::CScanThread scan{[](std::function<void()> task) { AfxCallAfter(std::move(task)); }};
    // The study's decoded frames, and the reading ahead into them along the
    // shown series' frames.
    vesk::CFrameCache frame_cache;
    vesk::CPrefetcher prefetcher{frame_cache};
    std::vector<vesk::FrameKey> series_keys;
    // Cine, at the rate of the file shown when it started.
    bool playing = false;
    unsigned cine_interval = 0;
};
