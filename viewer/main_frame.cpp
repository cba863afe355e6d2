#include "viewer/main_frame.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/file_dialog.h"
#include "platform/folder_dialog.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "vesk/image/pixel_source.h"
#include "vesk/image/slider_range.h"
#include "vesk/study/dicomdir.h"
#include "viewer/cine_rate.h"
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
    static const CommandEntry<CMainFrame> commands[] = {
        {ID_FILE_OPEN, &CMainFrame::OnFileOpen},          {ID_FILE_OPEN_FOLDER, &CMainFrame::OnFileOpenFolder},
        {ID_EDIT_COPY, &CMainFrame::OnEditCopy},          {ID_VIEW_TAGS, &CMainFrame::OnViewTags},
        {ID_VIEW_NEXT_SERIES, &CMainFrame::OnNextSeries}, {ID_VIEW_PREVIOUS_SERIES, &CMainFrame::OnPreviousSeries}};
    if (id == ID_EDIT_COPY && !GetLoadedImage()) return false;
    // Cine, a check item, while the series shown has images to go through.
    if (id == ID_VIEW_CINE) {
        const std::size_t images =
            study.GetShown() ? study.GetSeries()[study.GetShownSeries()].images.size() : std::size_t{0};
        if (images < 2) return false;
        if (ui) {
            ui->SetCheck(playing ? 1 : 0);
        } else {
            OnViewCine();
        }
        return true;
    }
    // The series items, the one shown checked.
    if (id >= ID_SERIES_FIRST && id < ID_SERIES_FIRST + series_items.size()) {
        const std::size_t index = id - ID_SERIES_FIRST;
        if (ui) {
            ui->SetCheck(study.GetShown() && index == study.GetShownSeries() ? 1 : 0);
        } else if (study.ShowSeries(index)) {
            StopCine();
            ShowStudyImage(false);
        }
        return true;
    }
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
    CloseStudy();
    CFrameWnd::OnDestroy();
    window_level_dlg.DestroyWindow();
    tag_window.DestroyWindow();
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    OpenPaths(paths);
}

void CMainFrame::OpenPaths(const std::vector<std::string>& paths)
{
    if (paths.empty()) return;
    std::error_code error;
    if (paths.size() == 1 && !std::filesystem::is_directory(paths.front(), error) &&
        !vesk::IsDicomdirFile(paths.front())) {
        OpenFile(paths.front().c_str());
        return;
    }
    OpenStudy(paths);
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

void CMainFrame::ListWindowChoices()
{
    const vesk::CPixelSource* pixels = GetLoadedPixels();
    window_choices = pixels ? vesk::WindowChoices(*pixels) : std::vector<vesk::WindowChoice>();
    std::vector<std::string> texts;
    for (const vesk::WindowChoice& choice : window_choices) texts.push_back(choice.text);
    SetSubmenuItems(ID_VIEW_WINDOW_MENU, texts, ID_WINDOW_CHOICE_FIRST);
}

void CMainFrame::SetWindowChoices()
{
    ListWindowChoices();
    chosen_window = -1;
    if (GetLoadedPixels()) OpenedWithFileWindow();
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

void CMainFrame::OnFileOpenFolder()
{
    CFolderDialog dialog;
    if (dialog.DoModal() == IDOK) {
        OpenStudy({std::string(dialog.GetPathName())});
    } else {
        view.Invalidate(true);
    }
}

void CMainFrame::ShowFrameInTitle()
{
    std::string shown = vesk::PlaceText(study);
    if (!view.IsOneToOne()) shown += (shown.empty() ? "" : " ") + std::to_string(view.GetZoomPercent()) + "%";
    std::string title = FindString(IDR_MAINFRAME);
    if (!shown.empty()) title += " - " + shown;
    SetWindowText(title.c_str());
}

void CMainFrame::OpenFile(const char* path)
{
    CloseStudy();
    // The tag window lets go of the data set the load replaces.
    tag_window.ShowTree(nullptr);
    LoadImageFile(path);
    tag_window.ShowTree(GetFileTree());
    shown_path = path;
    study.OpenFile(path, GetFrameCount(), GetShownFrame());
    StudyChanged();
    ShowOpened();
}

void CMainFrame::OpenStudy(const std::vector<std::string>& paths)
{
    CloseStudy();
    tag_window.ShowTree(nullptr);
    UnloadImage();
    shown_path.clear();
    StudyChanged();
    ShowOpened();
    SetIdleMessage(vesk::ScanProgressText(0, 0));
    scan.Start(paths, [this](vesk::ScanReport report) { OnScanReport(std::move(report)); });
}

void CMainFrame::CloseStudy()
{
    scan.Cancel();
    StopCine();
    prefetcher.Want({});
    scanned.clear();
    study.Clear();
    SetIdleMessage("");
}

void CMainFrame::OnScanReport(vesk::ScanReport report)
{
    const bool first = !study.GetShown();
    if (report.result) {
        study.SetStudy(report.result->images, report.result->series);
        scanned.clear();
        SetIdleMessage(vesk::ScanSummaryText(report.result->images.size(), report.result->skipped));
    } else {
        if (!report.found.empty()) {
            scanned.insert(scanned.end(), report.found.begin(), report.found.end());
            study.SetStudy(scanned, vesk::OrderSeries(scanned));
        }
        SetIdleMessage(vesk::ScanProgressText(report.done, report.total));
    }
    StudyChanged();
    if (report.result && report.result->images.empty()) {
        AfxMessageBox(vesk::text::kNoDicomImages);
    } else if (first && study.GetShown()) {
        ShowStudyImage(false);
    }
}

void CMainFrame::StudyChanged()
{
    // One file alone is no series of a study.
    std::vector<std::string> items;
    const std::size_t listed =
        study.IsOneFile() ? 0 : std::min<std::size_t>(study.GetSeries().size(), ID_SERIES_LAST - ID_SERIES_FIRST + 1);
    for (std::size_t i = 0; i < listed; ++i) items.push_back(vesk::SeriesMenuText(study.GetSeries()[i]));
    if (items != series_items) {
        series_items = items;
        SetSubmenuItems(ID_VIEW_SERIES_MENU, series_items, ID_SERIES_FIRST, TextCoding::Utf8);
    }
    series_keys.clear();
    if (!study.IsOneFile() && study.GetShown()) {
        for (const vesk::OpenImage& image : study.GetSeries()[study.GetShownSeries()].images)
            series_keys.push_back({image.path, image.frame});
    }
    ShowFrameInTitle();
}

void CMainFrame::PageThrough(vesk::Page page)
{
    StopCine();
    const bool back = page == vesk::Page::Previous || page == vesk::Page::Last;
    if (study.Move(page)) ShowStudyImage(true, back ? vesk::Paging::Backward : vesk::Paging::Forward);
}

void CMainFrame::OnNextSeries()
{
    StopCine();
    if (study.StepSeries(1)) ShowStudyImage(false);
}

void CMainFrame::OnPreviousSeries()
{
    StopCine();
    if (study.StepSeries(-1)) ShowStudyImage(false);
}

void CMainFrame::OnViewCine()
{
    if (playing) {
        StopCine();
        return;
    }
    playing = true;
    cine_interval = vesk::CineIntervalMs(GetFileTree());
    SetTimer(kCineTimer, cine_interval);
}

void CMainFrame::StopCine()
{
    if (!playing) return;
    KillTimer(kCineTimer);
    playing = false;
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id != kCineTimer || !playing) return;
    // No tick while the image is shown: the message box of one that cannot
    // be would let the next ticks in.
    KillTimer(kCineTimer);
    if (study.Move(vesk::Page::NextAround)) ShowStudyImage(true);
    if (playing) SetTimer(kCineTimer, cine_interval);
}

void CMainFrame::ReadAhead(vesk::Paging direction)
{
    if (series_keys.empty()) return;
    prefetcher.Want(vesk::FramesAround(series_keys, study.GetShownImage(), direction));
}

void CMainFrame::ShowStudyImage(bool same_series, vesk::Paging direction)
{
    const vesk::OpenImage* image = study.GetShown();
    if (!image) return;
    // The window shown before, which paging within a series keeps.
    const CDIBitsConverter* before = GetLoadedImage();
    const vesk::DisplayWindow kept =
        before ? vesk::DisplayWindow{before->GetWindowCenter(), before->GetWindowWidth(), before->IsNega()}
               : vesk::DisplayWindow{window_level_dlg.last_center, window_level_dlg.last_width, window_level_dlg.nega};
    const bool new_file = image->path != shown_path;
    if (new_file) tag_window.ShowTree(nullptr);
    CResult failure;
    if (study.IsOneFile()) {
        // Says a failure itself, once a frame, as it always has.
        ShowFrame(image->frame);
    } else {
        failure = ShowFileFrame(image->path, image->frame, &frame_cache);
    }
    shown_path = image->path;
    if (new_file) tag_window.ShowTree(GetFileTree());
    if (!same_series) {
        StudyChanged();
        if (const vesk::CPixelSource* pixels = GetLoadedPixels()) {
            const vesk::DisplayWindow window = vesk::FileWindow(*pixels);
            GetLoadedImage()->SetWindow(window.center, window.width, window.nega);
        }
        ShowOpened();
        ReadAhead(vesk::Paging::Forward);
    } else {
        if (CDIBitsConverter* shown = GetLoadedImage(); shown && new_file) {
            shown->SetWindow(kept.center, kept.width, kept.nega);
            // Another file's choices, the window chosen kept.
            ListWindowChoices();
            const vesk::SliderRange range = vesk::ComputeSliderRange(shown->GetBitsStored(), shown->IsSigned());
            if (range.maximum != window_level_dlg.range_max || range.minimum != window_level_dlg.range_min) {
                window_level_dlg.SetSliderRange(range.maximum, range.minimum);
                window_level_dlg.SetSliderPositions(kept.center, kept.width);
            }
        }
        view.ShowPaged(new_file);
        ShowWindowLevel();
        ReadAhead(direction);
    }
    if (failure.IsError() && study.FirstFailure()) {
        StopCine();
        AfxMessageBox(failure.GetFirstMessage().c_str());
    }
}

void CMainFrame::ShowOpened()
{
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
