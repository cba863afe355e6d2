// The view's mouse: the wheel and the left button move the picture, the
// right button the window, and the pointer's pixel goes to the status bar.
#include "viewer/image_view.h"

#include <algorithm>
#include <cstdlib>

#include "platform/status_bar.h"
#include "viewer/image_loading.h"
#include "viewer/main_frame.h"
#include "viewer/pixel_readout.h"

bool CImageView::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    if (flags & MK_CONTROL) {
        // A step of zoom a whole notch, however the wheel reports its parts.
        wheel_zoom += delta;
        const int steps = wheel_zoom / WHEEL_DELTA;
        wheel_zoom -= steps * WHEEL_DELTA;
        ScreenToClient(&point);
        for (int i = 0; i < std::abs(steps); ++i) viewport.Step(steps, point.x, point.y);
        if (steps) Moved(true);
    } else {
        WheelScroll(delta, (flags & MK_SHIFT) != 0);
    }
    return true;
}

void CImageView::OnMouseHWheel(UINT, short delta, CPoint)
{
    // Away from the user is to the right here.
    WheelScroll(static_cast<short>(-delta), true);
}

void CImageView::WheelScroll(short delta, bool across)
{
    int& rest = wheel_rest[across ? 0 : 1];
    rest -= delta * kWheelStep;
    const int pixels = rest / WHEEL_DELTA;
    rest -= pixels * WHEEL_DELTA;
    if (across) {
        ScrollBy(pixels, 0);
    } else {
        ScrollBy(0, pixels);
    }
}

void CImageView::OnLButtonDown(UINT, CPoint point)
{
    StartDrag(Drag::Picture, point, viewport.GetScrollX(), viewport.GetScrollY());
}

void CImageView::OnLButtonUp(UINT, CPoint point)
{
    EndDrag(Drag::Picture, point);
}

void CImageView::OnRButtonDown(UINT, CPoint point)
{
    auto* frame = static_cast<CMainFrame*>(GetParentFrame());
    if (!frame || !GetLoadedImage()) return;
    CWindowLevelDlg& panel = frame->GetWindowLevelPanel();
    StartDrag(Drag::Window, point, panel.center_slider.GetPos(), panel.width_slider.GetPos());
}

void CImageView::OnRButtonUp(UINT, CPoint point)
{
    EndDrag(Drag::Window, point);
}

void CImageView::StartDrag(Drag kind, CPoint point, int x, int y)
{
    drag = kind;
    drag_from = point;
    drag_x = x;
    drag_y = y;
    SetCapture();
}

void CImageView::EndDrag(Drag kind, CPoint point)
{
    if (drag != kind) return;
    // The toolkit may leave the last moves out before the release.
    DragTo(point);
    ReleaseCapture();
}

void CImageView::OnMouseMove(UINT, CPoint point)
{
    pointer = point;
    pointer_over = true;
    ShowPixel(point, true);
    DragTo(point);
}

void CImageView::DragTo(CPoint point)
{
    if (drag == Drag::Picture) {
        // The image point under the pointer stays under it.
        const int x = drag_x - (point.x - drag_from.x), y = drag_y - (point.y - drag_from.y);
        ScrollBy(x - viewport.GetScrollX(), y - viewport.GetScrollY());
    } else if (drag == Drag::Window) {
        // Down raises the centre, right widens, by a step a pixel that
        // crosses the centre slider's range in about a thousand pixels.
        if (auto* frame = static_cast<CMainFrame*>(GetParentFrame())) {
            CWindowLevelDlg& panel = frame->GetWindowLevelPanel();
            const int step = std::max(1, std::abs(panel.range_max - panel.range_min) / 1024);
            panel.MoveWindowLevel(drag_x + (point.y - drag_from.y) * step, drag_y + (point.x - drag_from.x) * step);
        }
    }
}

void CImageView::OnMouseLeave()
{
    pointer_over = false;
    ShowPixel(CPoint(), false);
}

void CImageView::ShowPixel(CPoint point, bool over)
{
    auto* frame = static_cast<CMainFrame*>(GetParentFrame());
    CStatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
    if (!bar) return;
    const CDIBitsConverter* image = GetLoadedImage();
    const vesk::ImageDescription* description = GetImageDescription();
    int column = 0, row = 0;
    if (!over || !image || !description || !viewport.ImagePoint(point.x, point.y, column, row)) {
        bar->SetPaneText(0, frame->GetIdleMessage());
        return;
    }
    // The samples the display takes, as the loaded image holds them.
    std::int32_t samples[3] = {};
    const int count = std::min(image->GetSamplesPerPixel(), 3);
    for (int i = 0; i < count; ++i) samples[i] = image->GetSample(column, row, i);
    bar->SetPaneText(
        0, vesk::PixelReadout(column, row, samples, count, *description, GetPaletteIndex(column, row)).c_str());
}

void CImageView::OnCaptureChanged(CWnd*)
{
    drag = Drag::None;
}
