#include "platform/detail/modal_owner.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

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
    if (wxTheApp) wxSafeYield(nullptr, true);
    wxWindow* owner = MainWindow();
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsShown() && !dialog->IsModal() && !dialog->IsBeingDeleted()) owner = dialog;
    }
    return owner;
}

void CentreOnMainWindow(wxWindow* window)
{
    wxWindow* main = MainWindow();
    const wxRect around = main && main->IsShown() ? main->GetScreenRect() : wxDisplay(window).GetClientArea();
    const wxSize size = window->GetSize();
    window->Move(around.x + (around.width - size.x) / 2, around.y + (around.height - size.y) / 2);
}
