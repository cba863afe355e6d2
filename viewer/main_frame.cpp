#include "viewer/main_frame.h"

#include <string>

#include "image/pixel_source.h"
#include "image/slider_range.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "viewer/image_loading.h"
#include "viewer/messages.h"
#include "viewer/pixel_readout.h"
#include "viewer/resource_ids.h"

namespace {

const UINT kIndicators[] = {ID_SEPARATOR,      ID_INDICATOR_WINDOW, ID_INDICATOR_KANA,
                            ID_INDICATOR_CAPS, ID_INDICATOR_NUM,    ID_INDICATOR_SCRL};
// The status bar's pane of the window, after the message pane.
constexpr int kWindowPane = 1;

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
    SetWindowChoices();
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
    static const CommandEntry<CMainFrame> commands[] = {{ID_FILE_OPEN, &CMainFrame::OnFileOpen},
                                                        {ID_EDIT_COPY, &CMainFrame::OnEditCopy},
                                                        {ID_VIEW_TAGS, &CMainFrame::OnViewTags}};
    if (id == ID_EDIT_COPY && !GetLoadedImage()) return false;
    // A check item, with or without an image.
    if (id == ID_VIEW_INFO) {
        if (ui) {
            ui->SetCheck(view.IsInfoShown() ? 1 : 0);
        } else {
            view.ShowInfo(!view.IsInfoShown());
        }
        return true;
    }
    // The window items while an image is shown.
    if (id >= ID_WINDOW_CHOICE_FIRST && id < ID_WINDOW_CHOICE_FIRST + window_choices.size()) {
        const int index = static_cast<int>(id - ID_WINDOW_CHOICE_FIRST);
        if (!GetLoadedImage()) return false;
        if (ui) {
            ui->SetCheck(IsChosenWindow(index) ? 1 : 0);
        } else {
            OnWindowChoice(index);
        }
        return true;
    }
    return DispatchCommand(this, commands, id, ui);
}

void CMainFrame::OnDestroy()
{
    CFrameWnd::OnDestroy();
    window_level_dlg.DestroyWindow();
    tag_window.DestroyWindow();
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
    ShowWindowLevel();
}

void CMainFrame::ShowWindowLevel()
{
    const CDIBitsConverter* image = GetLoadedImage();
    const vesk::CPixelSource* pixels = GetLoadedPixels();
    const std::string text =
        image && pixels ? vesk::WindowReadout(*pixels, image->GetWindowCenter(), image->GetWindowWidth()) : "";
    status_bar.SetPaneText(kWindowPane, text.c_str());
}

void CMainFrame::SetWindowChoices()
{
    const vesk::CPixelSource* pixels = GetLoadedPixels();
    window_choices = pixels ? vesk::WindowChoices(*pixels) : std::vector<vesk::WindowChoice>();
    std::vector<std::string> texts;
    for (const vesk::WindowChoice& choice : window_choices) texts.push_back(choice.text);
    SetSubmenuItems(ID_VIEW_WINDOW_MENU, texts, ID_WINDOW_CHOICE_FIRST);
    chosen_window = -1;
    if (pixels) OpenedWithFileWindow();
}

void CMainFrame::OpenedWithFileWindow()
{
    // The file's first window, which it opens with, is the first item where
    // the file has one.
    chosen_window = vesk::FileWindows(*GetLoadedPixels()).empty() ? -1 : 0;
    if (chosen_window == 0) chosen = ChoiceWindow(0);
}

vesk::DisplayWindow CMainFrame::ChoiceWindow(int index) const
{
    const vesk::CPixelSource* pixels = GetLoadedPixels();
    CDIBitsConverter* image = GetLoadedImage();
    if (!pixels || !image) return {};
    const vesk::WindowChoice& choice = window_choices[static_cast<std::size_t>(index)];
    switch (choice.kind) {
    case vesk::WindowChoice::Kind::Preset: return vesk::StoredWindow(*pixels, choice.preset);
    case vesk::WindowChoice::Kind::FileWindow: return vesk::FileWindow(*pixels);
    case vesk::WindowChoice::Kind::Auto: {
        std::int32_t lowest = 0, highest = 0;
        if (!image->GetSampleRange(lowest, highest)) return vesk::FileWindow(*pixels);
        return vesk::AutoWindow(*pixels, lowest, highest);
    }
    }
    return {};
}

bool CMainFrame::IsChosenWindow(int index) const
{
    const CDIBitsConverter* image = GetLoadedImage();
    const vesk::CPixelSource* pixels = GetLoadedPixels();
    if (index != chosen_window || !image || !pixels) return false;
    // The panel's first tick holds the window within its sliders.
    const vesk::DisplayWindow held = vesk::WithinPanel(*pixels, chosen);
    const int center = image->GetWindowCenter(), width = image->GetWindowWidth();
    return (center == chosen.center && width == chosen.width) || (center == held.center && width == held.width);
}

void CMainFrame::OnWindowChoice(int index)
{
    CDIBitsConverter* image = GetLoadedImage();
    if (!image) return;
    chosen = ChoiceWindow(index);
    chosen_window = index;
    if (window_choices[static_cast<std::size_t>(index)].kind == vesk::WindowChoice::Kind::FileWindow)
        OpenedWithFileWindow();
    // As File Open sets a window: the image takes it, the sliders and labels
    // show it, and the panel's next tick holds it within the sliders.
    image->SetWindow(chosen.center, chosen.width, window_level_dlg.nega);
    window_level_dlg.SetSliderPositions(chosen.center, chosen.width);
    InvalidateView();
}

void CMainFrame::OnEditCopy()
{
    view.CopyPicture();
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
    // The tag window lets go of the data set the load replaces.
    tag_window.ShowTree(nullptr);
    LoadImageFile(path);
    tag_window.ShowTree(GetFileTree());
    view.ShowNewImage();
    ShowFrameInTitle();
    SetWindowChoices();
    if (CDIBitsConverter* image = GetLoadedImage()) {
        const vesk::SliderRange range = vesk::ComputeSliderRange(image->GetBitsStored(), image->IsSigned());
        window_level_dlg.SetSliderRange(range.maximum, range.minimum);
        window_level_dlg.SetSliderPositions(image->GetWindowCenter(), image->GetWindowWidth());
        const bool inverted = image->IsNega();
        window_level_dlg.UpdateData(true);
        window_level_dlg.nega_check = inverted ? 1 : 0;
        window_level_dlg.nega = inverted;
        window_level_dlg.UpdateData(false);
    }
    ShowWindowLevel();
    view.Invalidate(true);
}

void CMainFrame::OnViewTags()
{
    tag_window.Open(this);
}
