#include "platform/status_bar.h"

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "platform/command_ids.h"
#include "platform/detail/text.h"
#include "platform/frame_wnd.h"
#include "platform/resources.h"

namespace {

wxStatusBar* Bar(wxWindow* w)
{
    return static_cast<wxStatusBar*>(w);
}

bool IsKeyIndicator(UINT indicator)
{
    return indicator == ID_INDICATOR_KANA || indicator == ID_INDICATOR_CAPS || indicator == ID_INDICATOR_NUM ||
           indicator == ID_INDICATOR_SCRL;
}

bool KeyIsOn(UINT indicator)
{
    switch (indicator) {
    case ID_INDICATOR_CAPS: return wxGetKeyState(WXK_CAPITAL);
    case ID_INDICATOR_NUM: return wxGetKeyState(WXK_NUMLOCK);
    case ID_INDICATOR_SCRL: return wxGetKeyState(WXK_SCROLL);
    default: return false;  // no kana lock on this keyboard
    }
}

}  // namespace

CStatusBar::~CStatusBar()
{
    // The frame deletes the bar it holds when it goes; it must not hold one
    // that is deleted before it.
    if (!m_hWnd) return;
    if (auto* frame = dynamic_cast<wxFrame*>(m_hWnd->GetParent()); frame && frame->GetStatusBar() == m_hWnd)
        frame->SetStatusBar(nullptr);
}

bool CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    auto* frame = parent ? dynamic_cast<wxFrame*>(parent->GetHandle()) : nullptr;
    if (!frame) return false;
    auto* bar = new wxStatusBar(frame, ToolkitCommandId(id), wxSTB_DEFAULT_STYLE);
    frame->SetStatusBar(bar);
    Attach(bar);
    if (auto* owner = dynamic_cast<CFrameWnd*>(parent)) owner->SetStatusBar(this);
    bar->Show((style & WS_VISIBLE) != 0);
    return true;
}

bool CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (!m_hWnd || count <= 0) return false;
    indicators_.assign(ids, ids + count);
    wxStatusBar* bar = Bar(m_hWnd);
    std::vector<int> widths;
    for (UINT id : indicators_) {
        if (id == ID_SEPARATOR) {
            widths.push_back(-1);
        } else {
            const wxString text = FromCp932(FindString(id));
            widths.push_back(bar->GetTextExtent(text).x + 12);
        }
    }
    bar->SetFieldsCount(count, widths.data());
    if (indicators_[0] == ID_SEPARATOR) bar->SetStatusText(FromCp932(FindString(AFX_IDS_IDLEMESSAGE)), 0);
    UpdateIndicators();
    return true;
}

bool CStatusBar::SetPaneText(int index, const char* text)
{
    if (!m_hWnd || index < 0 || index >= static_cast<int>(indicators_.size())) return false;
    const wxString shown = FromCp932(text);
    if (Bar(m_hWnd)->GetStatusText(index) != shown) Bar(m_hWnd)->SetStatusText(shown, index);
    return true;
}

void CStatusBar::UpdateIndicators()
{
    if (!m_hWnd) return;
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        const UINT id = indicators_[i];
        if (!IsKeyIndicator(id)) continue;
        const wxString text = KeyIsOn(id) ? FromCp932(FindString(id)) : wxString();
        if (Bar(m_hWnd)->GetStatusText(static_cast<int>(i)) != text)
            Bar(m_hWnd)->SetStatusText(text, static_cast<int>(i));
    }
}
