#include "platform/owned_wnd.h"

#include <wx/frame.h>

#include "platform/detail/text.h"

bool COwnedWnd::CreateOwned(const char* title, int width, int height, CWnd* owner)
{
    if (!owner || !owner->GetHandle() || m_hWnd) return false;
    auto* frame = new wxFrame(owner->GetHandle(), wxID_ANY, FromCp932(title), wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
    // Its controls' commands stay its own: they would otherwise reach the
    // owner's handlers too.
    frame->SetExtraStyle(frame->GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    frame->SetClientSize(width, height);
    frame->CentreOnParent();
    Attach(frame);
    // A top-level window goes after its object: the object is looked up.
    frame->Bind(wxEVT_SIZE, [frame](wxSizeEvent&) {
        auto* wnd = static_cast<COwnedWnd*>(CWnd::FromHandle(frame));
        if (!wnd) return;
        CRect inside;
        wnd->GetClientRect(&inside);
        wnd->OnSize(0, inside.Width(), inside.Height());
    });
    frame->Bind(wxEVT_CLOSE_WINDOW, [frame](wxCloseEvent& event) {
        if (event.CanVeto()) {
            event.Veto();
            frame->Hide();
        } else {
            frame->Destroy();
        }
    });
    return true;
}

void COwnedWnd::BringWindowToTop()
{
    if (m_hWnd && m_hWnd->IsShown()) m_hWnd->Raise();
}
