// The program's entry: sets up fonts and message boxes, starts the toolkit,
// and hands over to the application object's InitInstance.
#include <gtk/gtk.h>
#include <wx/app.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/detail/font.h"
#include "platform/detail/message_dialog.h"
#include "platform/detail/text.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/win_app.h"

// Outside an unnamed namespace: wxIMPLEMENT_APP defines wxGetApp() for it,
// which would otherwise be a function of this file that nothing calls.
class PlatformApp : public wxApp {
public:
    bool OnInit() override
    {
        CWinApp* app = AfxGetApp();
        if (!app) return false;
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i].fn_str());
        app->SetArguments(std::move(arguments));
        // The toolkit keeps no list of the files this program opens.
        g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
        SetMessageBoxHandler(ShowMessageDialog);
        return app->InitInstance();
    }

    int OnExit() override
    {
        CWinApp* app = AfxGetApp();
        return app ? app->ExitInstance() : 0;
    }
};

wxIMPLEMENT_APP_NO_MAIN(PlatformApp);

int main(int argc, char** argv)
{
    if (CWinApp* app = AfxGetApp()) {
        const int status = app->AnswerOnTerminal(std::vector<std::string>(argv + 1, argv + argc));
        if (status >= 0) return status;
    }
    // The program keeps no settings: what the toolkit's dialogs would store
    // (the file chooser's folder and view) stays in memory and goes with it.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    LoadFontMatching();
    return wxEntry(argc, argv);
}
