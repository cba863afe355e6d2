#include "viewer/viewer_app.h"

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/resources.h"
#include "vesk/dicom/locale_text.h"
#include "viewer/about_dlg.h"
#include "viewer/main_frame.h"
#include "viewer/messages.h"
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

    // What the command line names opens once the frame is shown: one file
    // as File Open would open it, folders, a DICOMDIR or several files as a
    // study. "--" ends the options: what follows are file names.
    std::vector<std::string> names = GetArguments();
    if (!names.empty() && names.front() == "--") names.erase(names.begin());
    if (!names.empty()) {
        AfxCallAfter([this, names] {
            if (auto* main = dynamic_cast<CMainFrame*>(m_pMainWnd)) main->OpenPaths(names);
        });
    }
    return true;
}

int CViewerApp::AnswerOnTerminal(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1) return -1;
    if (arguments.front() == "--version") {
        std::printf("vesk_viewer %s\n", VESK_VERSION);
        return 0;
    }
    if (arguments.front() != "--help") return -1;
    // The locale chooses the character set the text is shown in.
    std::setlocale(LC_CTYPE, "");
    std::printf("%s\n", vesk::CLocaleText(stdout)(vesk::text::kViewerHelp).c_str());
    return 0;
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
