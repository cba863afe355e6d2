#include "platform/detail/modal_owner.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include "platform/win_app.h"

namespace {

wxWindow* MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->GetHandle() : nullptr;
}

}  // namespace

wxWindow* ModalOwner()
{
    // A window shown from an event still in the queue (a panel that appears
    // once the frame is placed) comes first, so that it lies below, not above.
    // No user input meanwhile, and no window disabled for it: the toolkit
    // would take the focus from a disabled window's view for good.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && !loop->IsYielding())
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
    wxWindow* owner = MainWindow();
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown() && !dialog->IsModal() && !dialog->IsBeingDeleted()) owner = dialog;
    }
    return owner;
}

void ReturnToMainWindow()
{
    wxWindow* main = MainWindow();
    if (!main || !main->IsShown()) return;
    main->Raise();
}

void CentreOnMainWindow(wxWindow* window)
{
    wxWindow* main = MainWindow();
    const wxRect around = main && main->IsShown() ? main->GetScreenRect() : wxDisplay(window).GetClientArea();
    const wxSize size = window->GetSize();
    window->Move(around.x + (around.width - size.x) / 2, around.y + (around.height - size.y) / 2);
}
