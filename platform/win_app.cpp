/*
 * Keeps the application object constructed last for AfxGetApp, and answers commands from its own
 * map before the exit command.
 */
#include "platform/win_app.h"

#include <wx/app.h>
#include <wx/window.h>

namespace {

CWinApp* the_app = nullptr;

}  // namespace

CWinApp::CWinApp()
{
    the_app = this;
}

CWinApp::~CWinApp()
{
    if (the_app == this) the_app = nullptr;
}

bool CWinApp::OnCmdMsg(UINT id, CCmdUI* ui)
{
    if (OnCommand(id, ui)) return true;
    if (id != ID_APP_EXIT) return false;
    // With `ui` the call is a query, so nothing closes.
    if (!ui && m_pMainWnd && m_pMainWnd->GetHandle()) m_pMainWnd->GetHandle()->Close();
    return true;
}

CWinApp* AfxGetApp()
{
    return the_app;
}

void AfxCallAfter(std::function<void()> task)
{
    if (wxTheApp) wxTheApp->CallAfter(std::move(task));
}
