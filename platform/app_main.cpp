// The program's entry: sets up fonts and message boxes, starts the toolkit,
// and hands over to the application object's InitInstance.
#include <wx/app.h>
#include <wx/msgdlg.h>

#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/win_app.h"

namespace {

class PlatformApp : public wxApp {
public:
    bool OnInit() override
    {
        CWinApp* app = AfxGetApp();
        if (!app) return false;
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i].fn_str());
        app->SetArguments(std::move(arguments));
        SetMessageBoxHandler([](const char* text) {
            CWinApp* owner = AfxGetApp();
            wxWindow* parent = owner && owner->m_pMainWnd ? owner->m_pMainWnd->GetHandle() : nullptr;
            wxMessageBox(FromCp932(text), FromCp932(FindString(AFX_IDS_APP_TITLE)), wxOK | wxICON_WARNING, parent);
        });
        return app->InitInstance();
    }

    int OnExit() override
    {
        CWinApp* app = AfxGetApp();
        return app ? app->ExitInstance() : 0;
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(PlatformApp);

int main(int argc, char** argv)
{
    LoadFontMatching();
    return wxEntry(argc, argv);
}
