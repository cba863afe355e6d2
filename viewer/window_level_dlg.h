// The window/level panel: a modeless dialog whose sliders set the window
// centre and width of the shown image, polled ten times a second, and whose
// "Nega" box inverts the grey scale at once. It cannot be closed.
#pragma once

#include "platform/cstring.h"
#include "platform/dialog.h"
#include "platform/slider_ctrl.h"

class CMainFrame;

class CWindowLevelDlg : public CDialog {
public:
    explicit CWindowLevelDlg(CWnd* parent = nullptr);

    // The range of sample values, maximum first.
    void SetSliderRange(int max, int min);
    void SetSliderPositions(int center, int width);
    // The window from elsewhere (the view's right drag): the sliders and
    // labels move to it, kept within the sliders' ranges, and the picture
    // follows at once.
    void MoveWindowLevel(int center, int width);

    CSliderCtrl width_slider;
    CSliderCtrl center_slider;
    CString center_text;
    CString width_text;
    CString center_max_text;
    CString center_min_text;
    CString width_max_text;
    CString width_min_text;
    int nega_check = 0;
    int range_max = 65536;
    int range_min = 0;
    bool nega = false;
    CMainFrame* main_frame = nullptr;
    int last_width = 0;
    int last_center = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    // Neither Enter, Escape nor the close box closes the panel.
    void OnOK() override {}
    void OnCancel() override {}
    bool OnCommand(UINT id, CCmdUI* ui) override;
    bool OnNotify(int id, int code, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;

private:
    void OnNega();
    // Hands the window to the loaded image and repaints it.
    void ApplyWindow(int center, int width);
};
