/*
 * Forwards range and position to a toolkit slider; without a window the setters do nothing and
 * GetPos gives 0.
 */
#include "platform/slider_ctrl.h"

#include <wx/slider.h>

#include <algorithm>

namespace {

wxSlider* Slider(wxWindow* w)
{
    return static_cast<wxSlider*>(w);
}

}  // namespace

void CSliderCtrl::SetRange(int minimum, int maximum, bool redraw)
{
    if (!m_hWnd) return;
    // std::clamp in SetPos needs ordered ends, so 5 to 2 becomes 5 to 5.
    Slider(m_hWnd)->SetRange(minimum, std::max(minimum, maximum));
    if (redraw) m_hWnd->Refresh();
}

void CSliderCtrl::SetPos(int position)
{
    if (!m_hWnd) return;
    wxSlider* s = Slider(m_hWnd);
    s->SetValue(std::clamp(position, s->GetMin(), s->GetMax()));
}

int CSliderCtrl::GetPos() const
{
    return m_hWnd ? Slider(m_hWnd)->GetValue() : 0;
}
