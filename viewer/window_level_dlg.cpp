/*
 * Slider positions, range limits and the inversion flag live in the dialog, and ApplyWindow is the
 * one place where they reach the image. Three paths lead there: the timer when a slider has moved,
 * the check box, and MoveWindowLevel. The last applied or requested pair is kept so that the timer
 * can tell a user's drag from a position it already knows.
 */
#include "viewer/window_level_dlg.h"

#include <algorithm>
#include <cstdlib>

#include "viewer/image_loading.h"
#include "viewer/main_frame.h"
#include "viewer/resource_ids.h"

namespace {

CString Number(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

}  // namespace

CWindowLevelDlg::CWindowLevelDlg(CWnd* parent) : CDialog(IDD_WINDOW_LEVEL, parent)
{
}

void CWindowLevelDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_WIDTH_SLIDER, width_slider);
    DDX_Control(dx, IDC_CENTER_SLIDER, center_slider);
    DDX_Text(dx, IDC_CENTER_TEXT, center_text);
    DDX_Text(dx, IDC_WIDTH_TEXT, width_text);
    DDX_Text(dx, IDC_CENTER_MAX, center_max_text);
    DDX_Text(dx, IDC_CENTER_MIN, center_min_text);
    DDX_Text(dx, IDC_WIDTH_MAX, width_max_text);
    DDX_Text(dx, IDC_WIDTH_MIN, width_min_text);
    DDX_Check(dx, IDC_NEGA, nega_check);
}

bool CWindowLevelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetSliderRange(range_max, range_min);
    SetTimer(kPanelTimer, kPanelTimerMs);
    return true;
}

void CWindowLevelDlg::SetSliderRange(int max, int min)
{
    // Reading the controls first keeps the check box state, which the closing UpdateData(false)
    // writes back with the labels.
    UpdateData(true);
    range_max = max;
    range_min = min;
    center_slider.SetRange(min, max, true);
    // Width spans the whole range from zero: limits of -1000 and 3000 give 0 to 4000.
    const int w = std::abs(max - min);
    width_slider.SetRange(0, w, true);
    center_min_text = Number(min);
    center_max_text = Number(max);
    width_min_text = Number(0);
    width_max_text = Number(w);
    UpdateData(false);
}

void CWindowLevelDlg::SetSliderPositions(int center, int width)
{
    UpdateData(true);
    center_slider.SetPos(center);
    width_slider.SetPos(width);
    // The labels show the values asked for, not where the sliders stopped.
    center_text = Number(center);
    width_text = Number(width);
    // Recording the request stops the next tick from treating it as a drag. If a slider stopped
    // elsewhere, the tick sees the difference and applies the slider's position.
    last_center = center;
    last_width = width;
    UpdateData(false);
}

bool CWindowLevelDlg::OnCommand(UINT id, CCmdUI* ui)
{
    static const CommandEntry<CWindowLevelDlg> commands[] = {{IDC_NEGA, &CWindowLevelDlg::OnNega}};
    return DispatchCommand(this, commands, id, ui);
}

bool CWindowLevelDlg::OnNotify(int id, int code, LRESULT* result)
{
    if ((id == IDC_CENTER_SLIDER || id == IDC_WIDTH_SLIDER) && code == NM_RELEASEDCAPTURE) {
        *result = 0;
        return true;
    }
    return false;
}

void CWindowLevelDlg::OnTimer(UINT_PTR id)
{
    if (id != kPanelTimer) {
        Default();
        return;
    }
    if (width_slider.GetPos() == last_width && center_slider.GetPos() == last_center) {
        Default();
        return;
    }
    last_width = width_slider.GetPos();
    last_center = center_slider.GetPos();
    ApplyWindow(last_center, last_width);
    Default();
}

void CWindowLevelDlg::OnNega()
{
    // The timer compares positions only, so a toggle must be applied here.
    UpdateData(true);
    nega = nega_check != 0;
    const int width = width_slider.GetPos();
    const int center = center_slider.GetPos();
    ApplyWindow(center, width);
}

void CWindowLevelDlg::MoveWindowLevel(int center, int width)
{
    // Ordering the limits satisfies std::clamp even if the range is reversed. With 0 to 65536,
    // centre -20 becomes 0.
    center = std::clamp(center, std::min(range_min, range_max), std::max(range_min, range_max));
    width = std::clamp(width, 0, std::abs(range_max - range_min));
    SetSliderPositions(center, width);
    ApplyWindow(center, width);
}

void CWindowLevelDlg::ApplyWindow(int center, int width)
{
    // Without an image or frame the call does nothing, and the timer does not retry it.
    if (CDIBitsConverter* image = GetLoadedImage(); image && main_frame) {
        image->SetWindow(center, width, nega);
        main_frame->InvalidateView();
    }
}
