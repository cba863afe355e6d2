// The application object: one instance per program, started by the
// platform, which then runs the message loop until the main window closes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cmd_target.h"
#include "platform/wnd.h"

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }
    // Own command map, then the exit command.
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;

    // Settings would live under this key; nothing reads or writes them.
    void SetRegistryKey(const char* key) { registry_key_ = key; }
    // Dialogs already have the platform's look; nothing to switch on.
    void Enable3dControlsStatic() {}
    // The command-line arguments after the program name, as given.
    const std::vector<std::string>& GetArguments() const { return arguments_; }
    void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

    CWnd* m_pMainWnd = nullptr;

private:
    std::string registry_key_;
    std::vector<std::string> arguments_;
};

CWinApp* AfxGetApp();
// Controls are always hosted here; nothing to switch on.
inline void AfxEnableControlContainer() {}
// Runs `task` on the user-interface thread once the events pending now are
// handled.
void AfxCallAfter(std::function<void()> task);
