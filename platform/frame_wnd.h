// A main frame: menu, accelerators and title from resources, a status bar,
// a view filling the client area, and the routing of commands.
#pragma once

#include <string>
#include <vector>

#include "platform/wnd.h"

class CStatusBar;

class CFrameWnd : public CWnd {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame from resource `id`: its title string, menu and
    // accelerator table. Fails when OnCreate does.
    bool LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   void* context = nullptr);
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    bool IsFrameWnd() const override { return true; }
    // Own command map, the status bar toggle, then the application.
    bool OnCmdMsg(UINT id, CCmdUI* ui) override;

    // The status bar created on this frame, if any.
    CStatusBar* GetStatusBar() const { return status_bar_; }
    void SetStatusBar(CStatusBar* bar) { status_bar_ = bar; }
    // How the run-time texts of menu items are encoded: as the resources
    // are, or in UTF-8 for texts taken from files.
    enum class TextCoding { ShiftJis, Utf8 };
    // The items of submenu `submenu` (a menu resource's item marked as one):
    // texts with "&" mnemonics and "\t" shortcut text, the i-th standing for
    // command first_command + i. They show a check mark while their
    // command's CCmdUI is checked.
    void SetSubmenuItems(UINT submenu, const std::vector<std::string>& texts, UINT first_command,
                         TextCoding coding = TextCoding::ShiftJis);
    // The Shift-JIS text the status bar's first pane shows when nothing
    // else is to be shown there (the pointer over no item, no pixel); empty:
    // the string table's idle message.
    void SetIdleMessage(const std::string& text);
    const char* GetIdleMessage() const;
    // Lays out the view and the status bar again.
    void RecalcLayout();
    // A frame lives as long as its window: it deletes itself once the window
    // and all its children are gone.
    virtual void PostNcDestroy();
    // Files dropped on the frame or on a window inside it, as the desktop
    // lists them; called once the drop is over.
    virtual void OnDropFiles(const std::vector<std::string>&) {}

protected:
    // After the window exists and before it is shown; -1 fails the creation.
    virtual int OnCreate(LPCREATESTRUCT cs);

private:
    void OnStatusBarToggle(CCmdUI* ui);
    // The window of the frame that takes the keys: the focused one, or the
    // view when the frame itself has the focus.
    CWnd* KeyWindow(wxWindow* focused);

    CStatusBar* status_bar_ = nullptr;
    std::string idle_message_;
};
