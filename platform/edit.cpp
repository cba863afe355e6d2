#include "platform/edit.h"

#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include "platform/command_ids.h"
#include "platform/detail/text.h"
#include "platform/detail/window_class.h"

namespace {

wxTextCtrl* Field(wxWindow* w)
{
    return static_cast<wxTextCtrl*>(w);
}

}  // namespace

bool CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!parent || !parent->GetHandle() || m_hWnd) return false;
    auto* field = new wxTextCtrl(parent->GetHandle(), ToolkitCommandId(id), wxString(), wxPoint(rect.left, rect.top),
                                 wxSize(rect.right - rect.left, rect.bottom - rect.top), ToolkitBorder(style, 0));
    // The parent is looked up at each change: its object may go first.
    field->Bind(wxEVT_TEXT, [field, id](wxCommandEvent&) {
        for (wxWindow* w = field->GetParent(); w; w = w->GetParent()) {
            if (CWnd* parent_wnd = CWnd::FromHandle(w)) {
                parent_wnd->OnCmdMsg(id, nullptr);
                return;
            }
        }
    });
    Attach(field);
    field->Show((style & WS_VISIBLE) != 0);
    return true;
}

void CEdit::SetCueBanner(const char* text)
{
    if (m_hWnd) Field(m_hWnd)->SetHint(FromCp932(text));
}

std::string CEdit::GetText() const
{
    if (!m_hWnd) return {};
    // The bytes may be the string's own: it must outlive them.
    const wxString text = Field(m_hWnd)->GetValue();
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

int CEdit::GetIdealHeight() const
{
    if (!m_hWnd) return 0;
    // The theme's height, which the toolkit's own best size leaves out
    // before the window is shown.
    gint minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(m_hWnd->GetHandle(), &minimum, &natural);
    return natural;
}
