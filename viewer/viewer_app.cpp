#include "viewer/viewer_app.h"

#include <string>

#include "platform/resources.h"
#include "viewer/about_dlg.h"
#include "viewer/main_frame.h"
#include "viewer/resource_ids.h"
#include "viewer/resources.h"

namespace {

// The one application object; the platform starts it.
CViewerApp the_app;

// The resources must be in place before anything is created from them.
const bool resources_set = (AfxSetResources(&ViewerResources()), true);

}  // namespace

bool CViewerApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControlsStatic();
    SetRegistryKey("Local AppWizard-Generated Applications");

    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
        // Without its frame the program has nothing to show: it ends.
        delete frame;
        m_pMainWnd = nullptr;
        return false;
    }
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();

    // A file named on the command line opens once the frame is shown, as
    // File Open would open it.
    if (!GetArguments().empty()) {
        const std::string path = GetArguments().front();
        AfxCallAfter([this, path] {
            if (auto* main = dynamic_cast<CMainFrame*>(m_pMainWnd)) main->OpenFile(path.c_str());
        });
    }
    return true;
}

bool CViewerApp::OnCommand(UINT id, CCmdUI* ui)
{
    static const CommandEntry<CViewerApp> commands[] = {{ID_APP_ABOUT, &CViewerApp::OnAppAbout}};
    return DispatchCommand(this, commands, id, ui);
}

void CViewerApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}
