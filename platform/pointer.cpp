// The pointer over a window whose thin scroll bars lie over its inside: GTK
// hands the pointer's events there to the bars, and the window's own moves
// can wait for the next input after the pointer came back from them.
#include "platform/detail/pointer.h"

#include <wx/window.h>

#include <gtk/gtk.h>

#include <memory>

#include "platform/wnd.h"

bool PointerOver(wxWindow* window, wxPoint& where)
{
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GtkWidget* widget = window->GetHandle();
    GdkWindow* own = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!pointer || !own) return false;
    int x = 0, y = 0;
    // The program's window under the pointer: none over another program's,
    // another top-level one over the panel or a menu.
    GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    if (!under || gdk_window_get_toplevel(under) != gdk_window_get_toplevel(own)) return false;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (!window->GetScreenRect().Contains(x, y)) return false;
    where = window->ScreenToClient(wxPoint(x, y));
    return true;
}

void CWnd::FollowPointerOverScrollBars(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget)) return;
    struct Target {
        std::shared_ptr<CWnd*> self;
        wxWindow* window;
    };
    // Over a bar the pointer is over the window still: its moves are the
    // window's, where the pointer is now (the bars report some moves late).
    auto on_motion = +[](GtkWidget*, GdkEventMotion* event, gpointer data) -> gboolean {
        const auto* target = static_cast<Target*>(data);
        CWnd* wnd = *target->self;
        wxPoint where;
        if (!wnd || !PointerOver(target->window, where)) return FALSE;
        UINT flags = 0;
        if (event->state & GDK_SHIFT_MASK) flags |= MK_SHIFT;
        if (event->state & GDK_CONTROL_MASK) flags |= MK_CONTROL;
        wnd->OnMouseMove(flags, CPoint(where.x, where.y));
        return FALSE;
    };
    auto on_leave = +[](GtkWidget*, GdkEventCrossing*, gpointer data) -> gboolean {
        const auto* target = static_cast<Target*>(data);
        CWnd* wnd = *target->self;
        wxPoint where;
        if (wnd && !target->window->HasCapture() && !PointerOver(target->window, where)) wnd->OnMouseLeave();
        return FALSE;
    };
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget);
    for (GtkWidget* bar :
         {gtk_scrolled_window_get_hscrollbar(scrolled), gtk_scrolled_window_get_vscrollbar(scrolled)}) {
        if (!bar) continue;
        gtk_widget_add_events(bar, GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
        const auto release = +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); };
        g_signal_connect_data(bar, "motion-notify-event", G_CALLBACK(on_motion), new Target{self_, window}, release,
                              GConnectFlags(0));
        g_signal_connect_data(bar, "leave-notify-event", G_CALLBACK(on_leave), new Target{self_, window}, release,
                              GConnectFlags(0));
    }
}
