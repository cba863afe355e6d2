#include "viewer/main_frame.h"

#include <string>

#include "image/slider_range.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "viewer/image_loading.h"
#include "viewer/messages.h"
#include "viewer/resource_ids.h"

namespace {

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

CMainFrame::CMainFrame() : window_level_dlg(nullptr)
{
}

bool CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs)) return false;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.lpszClass = AfxRegisterWndClass(0);
    return true;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(), this, AFX_IDW_PANE_FIRST)) return -1;
    if (!status_bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !status_bar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
        return -1;
    if (!window_level_dlg.Create(IDD_WINDOW_LEVEL, this)) return -1;
    window_level_dlg.main_frame = this;
    return 0;
}

void CMainFrame::OnSetFocus(CWnd*)
{
    view.SetFocus();
}

bool CMainFrame::OnCmdMsg(UINT id, CCmdUI* ui)
{
    if (view.OnCmdMsg(id, ui)) return true;
    return CFrameWnd::OnCmdMsg(id, ui);
}

bool CMainFrame::OnCommand(UINT id, CCmdUI* ui)
{
    static const CommandEntry<CMainFrame> commands[] = {{ID_FILE_OPEN, &CMainFrame::OnFileOpen}};
    return DispatchCommand(this, commands, id, ui);
}

void CMainFrame::OnDestroy()
{
    CFrameWnd::OnDestroy();
    window_level_dlg.DestroyWindow();
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    if (!paths.empty()) OpenFile(paths.front().c_str());
}

void CMainFrame::InvalidateView()
{
    // At once, so that a dragged slider or window moves the picture with it.
    view.Invalidate(false);
    view.UpdateWindow();
}

void CMainFrame::OnFileOpen()
{
    CFileDialog dialog(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr);
    if (dialog.DoModal() == IDOK) {
        OpenFile(dialog.GetPathName());
    } else {
        view.Invalidate(true);
    }
}

void CMainFrame::ShowFrameInTitle()
{
    std::string shown;
    if (GetFrameCount() > 1) {
        shown = std::string(vesk::text::kFrameIndicator) + " " + std::to_string(GetShownFrame() + 1) + "/" +
                std::to_string(GetFrameCount());
    }
    if (!view.IsOneToOne()) shown += (shown.empty() ? "" : " ") + std::to_string(view.GetZoomPercent()) + "%";
    std::string title = FindString(IDR_MAINFRAME);
    if (!shown.empty()) title += " - " + shown;
    SetWindowText(title.c_str());
}

void CMainFrame::OpenFile(const char* path)
{
    LoadImageFile(path);
    view.ShowNewImage();
    ShowFrameInTitle();
    if (CDIBitsConverter* image = GetLoadedImage()) {
        const vesk::SliderRange range = vesk::ComputeSliderRange(image->GetBitsStored(), image->IsSigned());
        window_level_dlg.SetSliderRange(range.maximum, range.minimum);
        window_level_dlg.SetSliderPositions(image->GetWindowCenter(), image->GetWindowWidth());
        const bool inverted = image->IsNega();
        window_level_dlg.UpdateData(true);
        window_level_dlg.nega_check = inverted ? 1 : 0;
        window_level_dlg.nega = inverted;
        window_level_dlg.UpdateData(false);
        // A layout the conversion refuses is said once, here; the view then
        // shows its background.
        const CResult layout = image->CheckLayout();
        if (layout.IsError()) AfxMessageBox(layout.GetFirstMessage().c_str());
    }
    view.Invalidate(true);
}
