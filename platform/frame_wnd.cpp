#include "platform/frame_wnd.h"

#include <wx/accel.h>
#include <wx/clntdata.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <gtk/gtk.h>

#include <vector>

#include "platform/command_ids.h"
#include "platform/detail/icon.h"
#include "platform/detail/text.h"
#include "platform/detail/window_class.h"
#include "platform/resources.h"
#include "platform/status_bar.h"
#include "platform/win_app.h"

namespace {

int ToolkitKey(WORD key)
{
    switch (key) {
    case VK_BACK: return WXK_BACK;
    case VK_INSERT: return WXK_INSERT;
    case VK_DELETE: return WXK_DELETE;
    case VK_ADD: return WXK_NUMPAD_ADD;
    case VK_SUBTRACT: return WXK_NUMPAD_SUBTRACT;
    case VK_OEM_PLUS: return '=';  // the key of "=" and "+"
    case VK_OEM_MINUS: return '-';
    case VK_NEXT: return WXK_PAGEDOWN;
    case VK_PRIOR: return WXK_PAGEUP;
    default:
        if (key >= VK_F1 && key <= VK_F24) return WXK_F1 + (key - VK_F1);
        return key;  // letters and digits are their own codes
    }
}

// The prompt of a command: its string up to the line feed.
wxString Prompt(UINT command)
{
    const char* text = FindString(command);
    if (!text) return wxString();
    const wxString whole = FromCp932(text);
    return whole.BeforeFirst('\n');
}

wxMenuBar* BuildMenu(const MenuResource& menu)
{
    auto* bar = new wxMenuBar;
    for (const auto& popup : menu.popups) {
        auto* items = new wxMenu;
        for (const auto& item : popup.items) {
            if (item.command == 0) {
                items->AppendSeparator();
            } else if (item.submenu) {
                items->Append(ToolkitCommandId(item.command), FromCp932(item.text), new wxMenu, Prompt(item.command));
            } else {
                const wxItemKind kind = item.check ? wxITEM_CHECK : wxITEM_NORMAL;
                items->Append(ToolkitCommandId(item.command), FromCp932(item.text), Prompt(item.command), kind);
            }
        }
        bar->Append(items, FromCp932(popup.text));
    }
    return bar;
}

wxAcceleratorTable BuildAccelerators(const AcceleratorResource& table)
{
    std::vector<wxAcceleratorEntry> entries;
    for (const auto& e : table.entries) {
        int flags = wxACCEL_NORMAL;
        if (e.flags & FCONTROL) flags |= wxACCEL_CTRL;
        if (e.flags & FSHIFT) flags |= wxACCEL_SHIFT;
        if (e.flags & FALT) flags |= wxACCEL_ALT;
        entries.emplace_back(flags, ToolkitKey(e.key), ToolkitCommandId(e.command));
    }
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

// Pane 0 of the frame's status bar shows `text`.
void ShowInPane(wxFrame* frame, const wxString& text)
{
    wxStatusBar* bar = frame->GetStatusBar();
    if (bar && bar->GetFieldsCount() > 0 && bar->GetStatusText(0) != text) bar->SetStatusText(text, 0);
}

void ShowIdleText(wxFrame* frame, const CFrameWnd* owner)
{
    ShowInPane(frame, FromCp932(owner->GetIdleMessage()));
}

// The toolkit highlights no greyed item, so the pointer over one is found
// here; its prompt is shown as for any other item, and the idle message
// where the pointer is over no item or a separator.
void ShowPromptsOfGreyedItems(wxFrame* frame, const CFrameWnd* owner, wxMenu* menu)
{
    struct Target {
        wxFrame* frame;
        const CFrameWnd* owner;
        wxMenu* menu;
    };
    auto on_motion = +[](GtkWidget*, GdkEventMotion* event, gpointer data) -> gboolean {
        const auto* target = static_cast<Target*>(data);
        for (wxMenuItem* item : target->menu->GetMenuItems()) {
            GtkWidget* widget = item->GetMenuItem();
            if (!widget || !gtk_widget_get_mapped(widget)) continue;
            GtkAllocation box;
            gtk_widget_get_allocation(widget, &box);
            int x = 0, y = 0;
            gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
            x += box.x;
            y += box.y;
            if (event->x_root < x || event->x_root >= x + box.width || event->y_root < y ||
                event->y_root >= y + box.height)
                continue;
            // An enabled item has its highlight from the toolkit.
            if (item->IsSeparator()) {
                ShowIdleText(target->frame, target->owner);
            } else if (!item->IsEnabled()) {
                ShowInPane(target->frame, item->GetHelp());
            }
            return FALSE;
        }
        ShowIdleText(target->frame, target->owner);
        return FALSE;
    };
    g_signal_connect_data(
        menu->m_menu, "motion-notify-event", G_CALLBACK(on_motion), new Target{frame, owner, menu},
        +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
}

// Hands the files dropped on a frame to its object, once the desktop's drop
// has finished, so that what opening them shows cannot hold up the drop.
class FileDrop : public wxFileDropTarget {
public:
    FileDrop(wxWindow* window, CFrameWnd* owner) : window_(window), owner_(owner) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        std::vector<std::string> paths;
        for (const wxString& file : files) paths.emplace_back(file.fn_str());
        CFrameWnd* owner = owner_;
        window_->CallAfter([owner, paths] { owner->OnDropFiles(paths); });
        return true;
    }

private:
    wxWindow* window_;
    CFrameWnd* owner_;
};

// Kept by the toolkit frame and deleted last in its destruction, after every
// child window: only then may the frame object and its members go.
class FrameLifetime : public wxClientData {
public:
    explicit FrameLifetime(CFrameWnd* owner) : owner_(owner) {}
    ~FrameLifetime() override
    {
        if (owner_) owner_->PostNcDestroy();
    }
    void Release() { owner_ = nullptr; }

private:
    CFrameWnd* owner_;
};

}  // namespace

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

bool CFrameWnd::PreCreateWindow(CREATESTRUCT&)
{
    return true;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT)
{
    return 0;
}

bool CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd*, void*)
{
    CREATESTRUCT cs;
    cs.style = style;
    cs.lpszName = FindString(id);
    if (!PreCreateWindow(cs)) return false;

    long flags = wxDEFAULT_FRAME_STYLE;
    if (!(cs.style & WS_THICKFRAME)) flags &= ~wxRESIZE_BORDER;
    if (!(cs.style & WS_MAXIMIZEBOX)) flags &= ~wxMAXIMIZE_BOX;
    if (!(cs.style & WS_MINIMIZEBOX)) flags &= ~wxMINIMIZE_BOX;
    // A new main window takes three quarters of the screen, as the desktop's
    // default placement gives it.
    const wxSize screen = wxGetDisplaySize();
    auto* frame = new wxFrame(nullptr, wxID_ANY, FromCp932(cs.lpszName), wxDefaultPosition,
                              wxSize(screen.x * 3 / 4, screen.y * 3 / 4), flags);
    Attach(frame);
    auto* lifetime = new FrameLifetime(this);
    frame->SetClientObject(lifetime);
    frame->SetIcons(IconBundle(id));
    // Realised at its size before the menu bar is added: shown later by the
    // toolkit's deferred show, the menu bar would first be laid out in a
    // window of a pixel or two.
    gtk_widget_realize(frame->GetHandle());
    if (const MenuResource* menu = FindMenu(id)) {
        frame->SetMenuBar(BuildMenu(*menu));
        for (std::size_t i = 0; i < frame->GetMenuBar()->GetMenuCount(); ++i)
            ShowPromptsOfGreyedItems(frame, this, frame->GetMenuBar()->GetMenu(i));
    }
    if (const AcceleratorResource* accelerators = FindAccelerators(id))
        frame->SetAcceleratorTable(BuildAccelerators(*accelerators));

    frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        if (const UINT command = CommandFromToolkit(event.GetId())) OnCmdMsg(command, nullptr);
    });
    frame->Bind(wxEVT_UPDATE_UI, [this, frame](wxUpdateUIEvent& event) {
        // Only menu items stand for commands; a window whose id is a
        // command's number (the view is the first pane) stays enabled.
        if (dynamic_cast<wxWindow*>(event.GetEventObject())) return;
        const UINT command = CommandFromToolkit(event.GetId());
        const wxMenuItem* item = frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(event.GetId()) : nullptr;
        // A submenu is there whatever its items can do.
        if (!command || (item && item->IsSubMenu())) return;
        CCmdUI ui(command);
        const bool handled = OnCmdMsg(command, &ui);
        event.Enable(handled && ui.enabled);
        if (item && item->IsCheckable()) event.Check(ui.check != 0);
    });
    // A highlighted item's prompt (none for an item without one), and the
    // idle message when the highlight leaves the items or the menu closes.
    frame->Bind(wxEVT_MENU_HIGHLIGHT, [this, frame](wxMenuEvent& event) {
        // The toolkit also highlights the menu's title while an item of the
        // menu is: that says nothing of the items.
        if (event.GetId() == wxID_NONE) return;
        const wxMenuItem* item = event.GetId() >= 0 ? frame->GetMenuBar()->FindItem(event.GetId()) : nullptr;
        if (item && !item->IsSeparator()) {
            ShowInPane(frame, item->GetHelp());
        } else {
            ShowIdleText(frame, this);
        }
    });
    frame->Bind(wxEVT_MENU_CLOSE, [this, frame](wxMenuEvent&) { ShowIdleText(frame, this); });
    frame->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        if (status_bar_) status_bar_->UpdateIndicators();
        event.Skip();
    });
    frame->Bind(wxEVT_CLOSE_WINDOW, [frame](wxCloseEvent&) { frame->Destroy(); });
    // The keys a window takes itself reach the frame's window that has the
    // focus, or its view when the frame itself has it.
    frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const UINT key = event.HasAnyModifiers() ? 0 : VirtualKey(event.GetKeyCode());
        CWnd* target = key ? KeyWindow(wxWindow::FindFocus()) : nullptr;
        if (!target) {
            event.Skip();
            return;
        }
        target->KeyDown(key);
    });
    // Drops anywhere in the frame reach it: the toolkit looks for a target
    // from the window under the pointer outwards.
    frame->SetDropTarget(new FileDrop(frame, this));

    if (OnCreate(&cs) == -1) {
        // The caller still owns this object: the window goes without it.
        lifetime->Release();
        Detach();
        delete frame;  // at once, while this object still exists
        return false;
    }
    RecalcLayout();
    return true;
}

CWnd* CFrameWnd::KeyWindow(wxWindow* focused)
{
    for (wxWindow* w = focused; w && w != m_hWnd; w = w->GetParent()) {
        if (CWnd* wnd = CWnd::FromHandle(w)) return wnd;
        if (w->IsTopLevel()) return nullptr;  // another window's keys
    }
    if (!focused || !m_hWnd) return nullptr;
    return CWnd::FromHandle(m_hWnd->FindWindow(ToolkitCommandId(AFX_IDW_PANE_FIRST)));
}

void CFrameWnd::PostNcDestroy()
{
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    delete this;
}

bool CFrameWnd::OnCmdMsg(UINT id, CCmdUI* ui)
{
    if (OnCommand(id, ui)) return true;
    if (id == ID_VIEW_STATUS_BAR && status_bar_) {
        OnStatusBarToggle(ui);
        return true;
    }
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, ui);
}

void CFrameWnd::OnStatusBarToggle(CCmdUI* ui)
{
    const bool visible = status_bar_->IsWindowVisible();
    if (ui) {
        ui->SetCheck(visible ? 1 : 0);
        return;
    }
    status_bar_->ShowWindow(visible ? SW_HIDE : SW_SHOW);
    RecalcLayout();
}

void CFrameWnd::SetSubmenuItems(UINT submenu, const std::vector<std::string>& texts, UINT first_command,
                                TextCoding coding)
{
    auto* frame = dynamic_cast<wxFrame*>(m_hWnd);
    wxMenuItem* item =
        frame && frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(ToolkitCommandId(submenu)) : nullptr;
    wxMenu* menu = item ? item->GetSubMenu() : nullptr;
    if (!menu) return;
    while (menu->GetMenuItemCount()) menu->Destroy(menu->FindItemByPosition(0));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const UINT command = first_command + static_cast<UINT>(i);
        const wxString text =
            coding == TextCoding::Utf8 ? wxString::FromUTF8(texts[i].c_str()) : FromCp932(texts[i].c_str());
        menu->Append(ToolkitCommandId(command), text, Prompt(command), wxITEM_CHECK);
    }
}

void CFrameWnd::SetIdleMessage(const std::string& text)
{
    const wxString before = FromCp932(GetIdleMessage());
    idle_message_ = text;
    // Shown at once where the pane shows the idle message it replaces.
    auto* frame = dynamic_cast<wxFrame*>(m_hWnd);
    wxStatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
    if (bar && bar->GetFieldsCount() > 0 && bar->GetStatusText(0) == before) ShowIdleText(frame, this);
}

const char* CFrameWnd::GetIdleMessage() const
{
    return idle_message_.empty() ? FindString(AFX_IDS_IDLEMESSAGE) : idle_message_.c_str();
}

void CFrameWnd::RecalcLayout()
{
    if (auto* frame = dynamic_cast<wxFrame*>(m_hWnd)) frame->SendSizeEvent();
}
