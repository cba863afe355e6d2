#include "platform/wnd.h"

#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "platform/command_ids.h"
#include "platform/detail/client_edge.h"
#include "platform/detail/paint_observer.h"
#include "platform/detail/pointer.h"
#include "platform/detail/text.h"
#include "platform/detail/window_class.h"
#include "platform/frame_wnd.h"

namespace {

PaintObserver paint_observer = nullptr;

// The objects of the toolkit windows they have taken over.
std::map<wxWindow*, CWnd*>& Objects()
{
    static std::map<wxWindow*, CWnd*> objects;
    return objects;
}

std::deque<WindowClass>& Classes()
{
    static std::deque<WindowClass> classes;
    return classes;
}

}  // namespace

void SetPaintObserver(PaintObserver observer)
{
    paint_observer = observer;
}

void ReportPaint(CWnd* window)
{
    if (paint_observer) paint_observer(window);
}

const char* AfxRegisterWndClass(UINT class_style, int cursor, int background, int icon)
{
    Classes().push_back(
        {std::string("VeskWnd:") + std::to_string(Classes().size()), class_style, cursor, background, icon});
    return Classes().back().name.c_str();
}

const WindowClass* FindWindowClass(const char* name)
{
    if (!name) return nullptr;
    for (const auto& c : Classes()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// The virtual-key code of the keys a window takes itself; 0 for the others.
UINT VirtualKey(int toolkit_key)
{
    switch (toolkit_key) {
    case WXK_PAGEUP: return VK_PRIOR;
    case WXK_PAGEDOWN: return VK_NEXT;
    case WXK_HOME: return VK_HOME;
    case WXK_END: return VK_END;
    default: return 0;
    }
}

long ToolkitBorder(DWORD style, DWORD)
{
    // A client edge is the layer's own (detail/client_edge.h), outside the window.
    if (style & WS_BORDER) return wxBORDER_SIMPLE;
    return wxBORDER_NONE;
}

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    DestroyWindow();
}

bool CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return true;
}

bool CWnd::Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    CREATESTRUCT cs;
    cs.style = style;
    cs.lpszClass = class_name;
    cs.lpszName = window_name;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    if (!PreCreateWindow(cs) || !parent || !parent->m_hWnd) return false;

    const WindowClass* window_class = FindWindowClass(cs.lpszClass);
    long flags = ToolkitBorder(cs.style, cs.dwExStyle);
    if (window_class && (window_class->style & (CS_HREDRAW | CS_VREDRAW))) flags |= wxFULL_REPAINT_ON_RESIZE;
    if (cs.style & WS_HSCROLL) flags |= wxHSCROLL;
    if (cs.style & WS_VSCROLL) flags |= wxVSCROLL;
    wxWindow* host = parent->m_hWnd;
    wxRect place(cs.x, cs.y, cs.cx, cs.cy);
    if (cs.dwExStyle & WS_EX_CLIENTEDGE) {
        edge_ = NewClientEdge(host, place);
        host = edge_;
        place = ClientEdgeInside(place);
    }
    auto* window = new wxWindow(host, ToolkitCommandId(id), place.GetPosition(), place.GetSize(), flags);
    // Painting fills the background itself, so every paint is one drawing.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (window_class && window_class->background == COLOR_WINDOW + 1)
        window->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    if (window_class && window_class->cursor) window->SetCursor(wxCursor(wxCURSOR_ARROW));
    Attach(window);
    // A click gives the window the focus, so that its keys reach it.
    window->Bind(wxEVT_LEFT_DOWN, [window](wxMouseEvent& event) {
        window->SetFocus();
        event.Skip();
    });
    window->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        OnPaint();
        ReportPaint(this);
    });
    window->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        CRect inside;
        GetClientRect(&inside);
        OnSize(0, inside.Width(), inside.Height());
        event.Skip();
    });
    BindScrolling(window);
    BindMouse(window);
    (edge_ ? edge_ : window)->Show((cs.style & WS_VISIBLE) != 0);
    return true;
}

void CWnd::BindScrolling(wxWindow* window)
{
    const std::pair<wxEventTypeTag<wxScrollWinEvent>, UINT> requests[] = {
        {wxEVT_SCROLLWIN_TOP, SB_TOP},
        {wxEVT_SCROLLWIN_BOTTOM, SB_BOTTOM},
        {wxEVT_SCROLLWIN_LINEUP, SB_LINEUP},
        {wxEVT_SCROLLWIN_LINEDOWN, SB_LINEDOWN},
        {wxEVT_SCROLLWIN_PAGEUP, SB_PAGEUP},
        {wxEVT_SCROLLWIN_PAGEDOWN, SB_PAGEDOWN},
        {wxEVT_SCROLLWIN_THUMBTRACK, SB_THUMBTRACK},
        {wxEVT_SCROLLWIN_THUMBRELEASE, SB_THUMBPOSITION},
    };
    for (const auto& [type, code] : requests) {
        window->Bind(type, [this, code = code](wxScrollWinEvent& event) {
            const auto pos =
                static_cast<UINT>(event.GetPosition() + scroll_[event.GetOrientation() == wxVERTICAL].nMin);
            if (event.GetOrientation() == wxVERTICAL) {
                OnVScroll(code, pos, nullptr);
            } else {
                OnHScroll(code, pos, nullptr);
            }
        });
    }
}

void CWnd::BindMouse(wxWindow* window)
{
    const auto flags = [](const wxMouseState& m) {
        return (m.LeftIsDown() ? MK_LBUTTON : 0u) | (m.RightIsDown() ? MK_RBUTTON : 0u) |
               (m.ShiftDown() ? MK_SHIFT : 0u) | (m.ControlDown() ? MK_CONTROL : 0u);
    };
    using Handler = void (CWnd::*)(UINT, CPoint);
    const std::pair<wxEventTypeTag<wxMouseEvent>, Handler> buttons[] = {
        {wxEVT_LEFT_DOWN, &CWnd::OnLButtonDown},  {wxEVT_LEFT_UP, &CWnd::OnLButtonUp},
        {wxEVT_RIGHT_DOWN, &CWnd::OnRButtonDown}, {wxEVT_RIGHT_UP, &CWnd::OnRButtonUp},
        {wxEVT_MOTION, &CWnd::OnMouseMove},
    };
    for (const auto& [type, handler] : buttons) {
        window->Bind(type, [this, flags, handler = handler](wxMouseEvent& event) {
            (this->*handler)(flags(event), CPoint(event.GetX(), event.GetY()));
            event.Skip();
        });
    }
    window->Bind(wxEVT_MOUSEWHEEL, [this, flags, window](wxMouseEvent& event) {
        const wxPoint screen = window->ClientToScreen(event.GetPosition());
        // One notch of the wheel is WHEEL_DELTA, whatever the toolkit counts;
        // a smooth wheel's part of a notch is a part of it.
        const int per_notch = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : WHEEL_DELTA;
        const auto delta = static_cast<short>(event.GetWheelRotation() * WHEEL_DELTA / per_notch);
        if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
            OnMouseHWheel(flags(event), delta, CPoint(screen.x, screen.y));
        } else if (!OnMouseWheel(flags(event), delta, CPoint(screen.x, screen.y))) {
            event.Skip();
        }
    });
    // Leaving onto a thin scroll bar over the inside is a move there; coming
    // back from one, the pointer's place is known before the toolkit's next
    // move.
    window->Bind(wxEVT_LEAVE_WINDOW, [this, window, flags](wxMouseEvent& event) {
        wxPoint where;
        if (!window->HasCapture()) {
            if (PointerOver(window, where)) {
                OnMouseMove(flags(event), CPoint(where.x, where.y));
            } else {
                OnMouseLeave();
            }
        }
        event.Skip();
    });
    window->Bind(wxEVT_ENTER_WINDOW, [this, window, flags](wxMouseEvent& event) {
        wxPoint where;
        if (!window->HasCapture() && PointerOver(window, where)) OnMouseMove(flags(event), CPoint(where.x, where.y));
        event.Skip();
    });
    FollowPointerOverScrollBars(window);
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { OnCaptureChanged(nullptr); });
}

CWnd* CWnd::FromHandle(wxWindow* window)
{
    const auto found = Objects().find(window);
    return found == Objects().end() ? nullptr : found->second;
}

void CWnd::Attach(wxWindow* window)
{
    m_hWnd = window;
    Objects()[window] = this;
    self_ = std::make_shared<CWnd*>(this);
    window->Bind(wxEVT_SET_FOCUS, [self = self_](wxFocusEvent& event) {
        if (*self) (*self)->OnSetFocus(nullptr);
        event.Skip();
    });
    window->Bind(wxEVT_DESTROY, [self = self_, window](wxWindowDestroyEvent& event) {
        event.Skip();
        CWnd* wnd = *self;
        if (wnd && event.GetEventObject() == window && wnd->m_hWnd == window) {
            Objects().erase(window);
            wnd->OnDestroy();
            wnd->timers_.clear();
            wnd->m_hWnd = nullptr;
            wnd->edge_ = nullptr;
        }
    });
}

void CWnd::Detach()
{
    if (m_hWnd) Objects().erase(m_hWnd);
    timers_.clear();
    m_hWnd = nullptr;
    edge_ = nullptr;
    if (self_) *self_ = nullptr;
}

bool CWnd::DestroyWindow()
{
    if (!m_hWnd) return false;
    wxWindow* window = edge_ ? edge_ : m_hWnd;
    Objects().erase(m_hWnd);
    timers_.clear();
    // A top-level window goes later; its handlers must not reach this object.
    if (self_) *self_ = nullptr;
    m_hWnd = nullptr;
    edge_ = nullptr;
    window->Destroy();
    return true;
}

void CWnd::Invalidate(bool erase)
{
    if (!m_hWnd) return;
    m_hWnd->Refresh(erase);
}

void CWnd::SetWindowText(const char* text)
{
    if (m_hWnd) m_hWnd->SetLabel(FromCp932(text));
}

void CWnd::ShowWindow(int command)
{
    if (m_hWnd) (edge_ ? edge_ : m_hWnd)->Show(command != SW_HIDE);
}

void CWnd::MoveWindow(const RECT& rect, bool repaint)
{
    if (!m_hWnd) return;
    wxWindow* window = edge_ ? edge_ : m_hWnd;
    window->SetSize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (repaint) window->Refresh();
}

void CWnd::UpdateWindow()
{
    if (m_hWnd) m_hWnd->Update();
}

void CWnd::SetFocus()
{
    if (m_hWnd) m_hWnd->SetFocus();
}

bool CWnd::IsWindowVisible() const
{
    return m_hWnd && (edge_ ? edge_ : m_hWnd)->IsShown();
}

void CWnd::GetWindowRect(CRect* rect) const
{
    const wxRect r = m_hWnd ? m_hWnd->GetScreenRect() : wxRect();
    *rect = CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

namespace {

// Whether the window's scroll bars are drawn over its inside, as the
// desktop's thin bars that show only while the pointer moves: the inside is
// then the whole window.
bool OverlaidScrollBars(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget) ||
        !gtk_scrolled_window_get_overlay_scrolling(GTK_SCROLLED_WINDOW(widget)))
        return false;
    gboolean setting = TRUE;
    g_object_get(gtk_widget_get_settings(widget), "gtk-overlay-scrolling", &setting, nullptr);
    return setting;
}

}  // namespace

void CWnd::GetClientRect(CRect* rect) const
{
    const wxSize size = !m_hWnd ? wxSize() : OverlaidScrollBars(m_hWnd) ? m_hWnd->GetSize() : m_hWnd->GetClientSize();
    *rect = CRect(0, 0, size.x, size.y);
}

void CWnd::ScreenToClient(CPoint* point) const
{
    if (!m_hWnd) return;
    const wxPoint p = m_hWnd->ScreenToClient(wxPoint(point->x, point->y));
    *point = CPoint(p.x, p.y);
}

void CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, bool redraw)
{
    if (!m_hWnd || (bar != SB_HORZ && bar != SB_VERT) || !m_hWnd->HasFlag(bar == SB_VERT ? wxVSCROLL : wxHSCROLL))
        return;
    SCROLLINFO& held = scroll_[bar];
    if (info->fMask & SIF_RANGE) {
        held.nMin = info->nMin;
        held.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) held.nPage = info->nPage;
    if (info->fMask & SIF_POS) held.nPos = info->nPos;
    const int range = held.nMax - held.nMin + 1;
    const int page = static_cast<int>(held.nPage);
    held.nPos = std::max(held.nMin, std::min(held.nPos, held.nMax - std::max(page - 1, 0)));
    // A bar with nothing to scroll goes: the toolkit hides it for an empty range.
    const bool needed = range > page;
    m_hWnd->SetScrollbar(bar == SB_VERT ? wxVERTICAL : wxHORIZONTAL, needed ? held.nPos - held.nMin : 0,
                         needed ? page : 0, needed ? range : 0, redraw);
}

void CWnd::SetCapture()
{
    if (m_hWnd && !m_hWnd->HasCapture()) m_hWnd->CaptureMouse();
}

void ReleaseCapture()
{
    if (wxWindow* window = wxWindow::GetCapture()) {
        window->ReleaseMouse();
        if (CWnd* wnd = CWnd::FromHandle(window)) wnd->CaptureReleased();
    }
}

CWnd* CWnd::GetParent() const
{
    if (!m_hWnd) return nullptr;
    // The toolkit windows in between (a client edge) are the layer's own.
    for (wxWindow* w = m_hWnd->GetParent(); w; w = w->GetParent()) {
        if (CWnd* parent = FromHandle(w)) return parent;
    }
    return nullptr;
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (CWnd* w = GetParent(); w; w = w->GetParent()) {
        if (w->IsFrameWnd()) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms)
{
    if (!m_hWnd) return 0;
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<wxTimer>(m_hWnd, static_cast<int>(id));
        m_hWnd->Bind(
            wxEVT_TIMER, [this, id](wxTimerEvent&) { OnTimer(id); }, static_cast<int>(id));
    }
    timer->Start(static_cast<int>(elapse_ms));
    return id;
}

void CWnd::KillTimer(UINT_PTR id)
{
    if (const auto found = timers_.find(id); found != timers_.end()) found->second->Stop();
}
