// The application object: one instance per program, started by the
// platform, which then runs the message loop until the main window closes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cmd_target.h"
#include "platform/inert_calls.h"
#include "platform/wnd.h"

class CWinApp : public CCmdTarget, public CInertAppCalls {
public:
    CWinApp();
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    // Before the toolkit starts: a command line the program answers on the
    // terminal, without a window (--help, say). The exit status, or -1 to
    // start as usual.
    virtual int AnswerOnTerminal(const std::vector<std::string>&) { return -1; }
    virtual int ExitInstance() { return 0; }
    // Own command map, then the exit command.
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;

    // The command-line arguments after the program name, as given.
    const std::vector<std::string>& GetArguments() const { return arguments_; }
    void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

    CWnd* m_pMainWnd = nullptr;

private:
    std::vector<std::string> arguments_;
};

CWinApp* AfxGetApp();
// Runs `task` on the user-interface thread once the events pending now are
// handled. May be called from any thread: a worker hands its results to the
// windows this way.
void AfxCallAfter(std::function<void()> task);
