// The application object of vesk_viewer.
#pragma once

#include "platform/win_app.h"

class CViewerApp : public CWinApp {
public:
    bool InitInstance() override;
    // --help and --version, each the only argument.
    int AnswerOnTerminal(const std::vector<std::string>& arguments) override;

protected:
    bool OnCommand(UINT id, CCmdUI* ui) override;

private:
    void OnAppAbout();
};
