// A window: the child windows the program creates itself, and the base of
// frames and dialogs. Messages arrive as the virtual handlers below.
#pragma once

#include <map>
#include <memory>

#include "platform/cmd_target.h"
#include "platform/win_types.h"

class wxWindow;
class wxTimer;

struct CREATESTRUCT {
    DWORD style = 0;
    DWORD dwExStyle = 0;
    const char* lpszClass = nullptr;
    const char* lpszName = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Registers a window class with these properties and returns its name.
// `background` is a system colour index plus one, or 0 for none; a cursor
// of 0 means none, anything else the standard arrow.
const char* AfxRegisterWndClass(UINT class_style, int cursor = 0, int background = 0, int icon = 0);
inline constexpr int IDC_ARROW = 32512;

class CWnd;
class CFrameWnd;
class CScrollBar;

// Called after every paint of a window; for tests and benchmarks that wait
// for a picture to be complete.
using PaintObserver = void (*)(CWnd* window);
void SetPaintObserver(PaintObserver observer);

// Ends the capture of the mouse by whichever window holds it.
void ReleaseCapture();

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // A child window of `parent`.
    virtual bool Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id);
    virtual bool PreCreateWindow(CREATESTRUCT& cs);
    bool DestroyWindow();

    void Invalidate(bool erase = true);
    void ShowWindow(int command);
    // Moves a child window to `rect` of its parent's client area.
    void MoveWindow(const RECT& rect, bool repaint = true);
    void UpdateWindow();
    void SetFocus();
    bool IsWindowVisible() const;
    // The caption of a top-level window, as Shift-JIS text.
    void SetWindowText(const char* text);
    void GetWindowRect(CRect* rect) const;
    // The inside of the window, without its scroll bars, from (0, 0).
    void GetClientRect(CRect* rect) const;
    void ScreenToClient(CPoint* point) const;
    // A window created with WS_HSCROLL or WS_VSCROLL: the bar's range, page
    // and position as `info->fMask` says; a bar whose page covers its range
    // is hidden.
    void SetScrollInfo(int bar, const SCROLLINFO* info, bool redraw = true);
    // The mouse goes to this window alone, wherever the pointer is, until
    // ReleaseCapture.
    void SetCapture();
    // The window this one was created in (of a top-level window, its
    // owner), or none.
    CWnd* GetParent() const;
    // The nearest frame among the windows this one is inside, or none.
    CFrameWnd* GetParentFrame() const;
    virtual bool IsFrameWnd() const { return false; }
    // Starts (or restarts) timer `id`; it arrives as OnTimer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms);
    // Stops timer `id`; no OnTimer of it arrives afterwards.
    void KillTimer(UINT_PTR id);

    // Makes this object stand for an existing control of a dialog.
    void AttachControl(wxWindow* control) { Attach(control); }

    // The toolkit window, for the layer.
    wxWindow* GetHandle() const { return m_hWnd; }
    // The object that stands for a toolkit window, or none.
    static CWnd* FromHandle(wxWindow* window);
    // Delivers a key to OnKeyDown, for the layer.
    void KeyDown(UINT key) { OnKeyDown(key, 1, 0); }
    bool HasWindow() const { return m_hWnd != nullptr; }
    // ReleaseCapture tells the window that held the mouse.
    void CaptureReleased() { OnCaptureChanged(nullptr); }

protected:
    virtual void OnPaint() {}
    virtual void OnTimer(UINT_PTR) {}
    // A key pressed while this window has the focus: Page Up, Page Down,
    // Home and End as their virtual-key codes; the others go on to the
    // toolkit.
    virtual void OnKeyDown(UINT, UINT, UINT) {}
    virtual void OnSetFocus(CWnd*) {}
    virtual void OnDestroy() {}
    virtual void OnSize(UINT, int, int) {}
    // A scroll bar's request (SB_LINEUP ... SB_THUMBTRACK) and, for the
    // thumb, its position; of a window's own bars `bar` is none.
    virtual void OnHScroll(UINT, UINT, CScrollBar*) {}
    virtual void OnVScroll(UINT, UINT, CScrollBar*) {}
    // The wheel, in steps of WHEEL_DELTA, positive away from the user (or to
    // the right); the point is on the screen. MK_* flags say the keys held.
    virtual bool OnMouseWheel(UINT, short, CPoint) { return false; }
    virtual void OnMouseHWheel(UINT, short, CPoint) {}
    // Buttons and moves, at points of the client area.
    virtual void OnLButtonDown(UINT, CPoint) {}
    virtual void OnLButtonUp(UINT, CPoint) {}
    virtual void OnRButtonDown(UINT, CPoint) {}
    virtual void OnRButtonUp(UINT, CPoint) {}
    virtual void OnMouseMove(UINT, CPoint) {}
    // The pointer left the window (without capture).
    virtual void OnMouseLeave() {}
    // Another window took the mouse, or it was released.
    virtual void OnCaptureChanged(CWnd*) {}
    // What the platform does with a message nobody handles: nothing here.
    void Default() {}

    // Takes over a toolkit window and routes its messages to this object.
    void Attach(wxWindow* window);
    void Detach();

    wxWindow* m_hWnd = nullptr;

private:
    void BindScrolling(wxWindow* window);
    void BindMouse(wxWindow* window);
    // The pointer's moves over the desktop's thin scroll bars, which lie
    // over the inside, are the window's (platform/pointer.cpp).
    void FollowPointerOverScrollBars(wxWindow* window);

    // The sunken edge around a window with WS_EX_CLIENTEDGE, or none.
    wxWindow* edge_ = nullptr;
    std::map<UINT_PTR, std::unique_ptr<wxTimer>> timers_;
    // What SetScrollInfo last set, per bar: the toolkit takes all at once.
    SCROLLINFO scroll_[2] = {};
    // What the toolkit window's handlers reach this object through; emptied
    // when the object lets its window go, since the toolkit may delete a
    // top-level window later, when this object no longer exists.
    std::shared_ptr<CWnd*> self_;
};
