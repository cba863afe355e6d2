#include "viewer/image_view.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/dc.h"
#include "platform/resources.h"
#include "platform/status_bar.h"
#include "viewer/image_loading.h"
#include "viewer/main_frame.h"
#include "viewer/picture_part.h"
#include "viewer/pixel_readout.h"
#include "viewer/resource_ids.h"

std::unique_ptr<std::uint8_t[]> CImageView::dib_buffer;
std::int32_t CImageView::dib_buffer_size = 0;
std::vector<std::int64_t> CImageView::row_revisions;

namespace {

// Screen pixels a scroll bar's arrow moves the picture by.
constexpr int kLineStep = 16;

BITMAPINFO BitmapHeader(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Where a scroll bar's request puts its position.
int ScrollTarget(UINT code, UINT pos, int now, int page, int end)
{
    switch (code) {
    case SB_LINEUP: return now - kLineStep;
    case SB_LINEDOWN: return now + kLineStep;
    case SB_PAGEUP: return now - page;
    case SB_PAGEDOWN: return now + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return static_cast<int>(pos);
    case SB_TOP: return 0;
    case SB_BOTTOM: return end;
    default: return now;
    }
}

}  // namespace

bool CImageView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs)) return false;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, COLOR_WINDOW + 1, 0);
    return true;
}

void CImageView::ShowNewImage()
{
    const CDIBitsConverter* image = GetLoadedImage();
    viewport.SetImage(image ? image->GetColumns() : 0, image ? image->GetRows() : 0);
    UpdateScrollBars();
}

void CImageView::FollowImage()
{
    const CDIBitsConverter* image = GetLoadedImage();
    if (image && (image->GetColumns() != viewport.GetColumns() || image->GetRows() != viewport.GetRows()))
        ShowNewImage();
}

void CImageView::UpdateScrollBars()
{
    const bool shown = GetLoadedImage() != nullptr;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    info.nMax = shown ? viewport.GetPictureWidth() - 1 : 0;
    info.nPage = static_cast<UINT>(viewport.GetViewWidth());
    info.nPos = viewport.GetScrollX();
    SetScrollInfo(SB_HORZ, &info);
    info.nMax = shown ? viewport.GetPictureHeight() - 1 : 0;
    info.nPage = static_cast<UINT>(viewport.GetViewHeight());
    info.nPos = viewport.GetScrollY();
    SetScrollInfo(SB_VERT, &info);
}

void CImageView::Moved(bool zoomed, bool paint_now)
{
    UpdateScrollBars();
    Invalidate(false);
    // Painted before the toolkit's next frame, so that the picture keeps up
    // with the hand.
    if (paint_now) UpdateWindow();
    if (pointer_over) ShowPixel(pointer, true);
    // The view is the main frame's own.
    if (auto* frame = static_cast<CMainFrame*>(GetParentFrame()); frame && zoomed) frame->ShowFrameInTitle();
}

void CImageView::ScrollBy(int dx, int dy)
{
    const int x = viewport.GetScrollX(), y = viewport.GetScrollY();
    viewport.ScrollTo(x + dx, y + dy);
    if (viewport.GetScrollX() != x || viewport.GetScrollY() != y) Moved(false);
}

void CImageView::OnSize(UINT, int cx, int cy)
{
    if (cx == viewport.GetViewWidth() && cy == viewport.GetViewHeight()) return;
    viewport.SetView(cx, cy);
    // A fitted picture is fitted again, at another scale; the toolkit paints
    // after the new layout.
    Moved(viewport.IsFit(), false);
}

void CImageView::OnHScroll(UINT code, UINT pos, CScrollBar*)
{
    const int now = viewport.GetScrollX();
    ScrollBy(ScrollTarget(code, pos, now, viewport.GetViewWidth(), viewport.GetPictureWidth()) - now, 0);
}

void CImageView::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    const int now = viewport.GetScrollY();
    ScrollBy(0, ScrollTarget(code, pos, now, viewport.GetViewHeight(), viewport.GetPictureHeight()) - now);
}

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
    drag = Drag::Picture;
    drag_from = point;
    drag_x = viewport.GetScrollX();
    drag_y = viewport.GetScrollY();
    SetCapture();
}

void CImageView::OnLButtonUp(UINT, CPoint point)
{
    if (drag != Drag::Picture) return;
    // The toolkit may leave the last moves out before the release.
    DragTo(point);
    ReleaseCapture();
}

void CImageView::OnRButtonDown(UINT, CPoint point)
{
    auto* frame = static_cast<CMainFrame*>(GetParentFrame());
    if (!frame || !GetLoadedImage()) return;
    CWindowLevelDlg& panel = frame->GetWindowLevelPanel();
    drag = Drag::Window;
    drag_from = point;
    drag_x = panel.center_slider.GetPos();
    drag_y = panel.width_slider.GetPos();
    SetCapture();
}

void CImageView::OnRButtonUp(UINT, CPoint point)
{
    if (drag != Drag::Window) return;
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
        // One slider step a pixel: down raises the centre, right widens.
        if (auto* frame = static_cast<CMainFrame*>(GetParentFrame()))
            frame->GetWindowLevelPanel().MoveWindowLevel(drag_x + (point.y - drag_from.y),
                                                         drag_y + (point.x - drag_from.x));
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
        bar->SetPaneText(0, FindString(AFX_IDS_IDLEMESSAGE));
        return;
    }
    // The samples the display takes, as the loaded image holds them.
    std::int32_t samples[3] = {};
    const int count = std::min(image->GetSamplesPerPixel(), 3);
    for (int i = 0; i < count; ++i) samples[i] = image->GetSample(column, row, i);
    bar->SetPaneText(0, vesk::PixelReadout(column, row, samples, count, *description).c_str());
}

void CImageView::OnCaptureChanged(CWnd*)
{
    drag = Drag::None;
}

bool CImageView::OnCommand(UINT id, CCmdUI* ui)
{
    static const CommandEntry<CImageView> commands[] = {{ID_VIEW_ZOOM_FIT, &CImageView::OnZoomFit},
                                                        {ID_VIEW_ZOOM_ACTUAL, &CImageView::OnZoomActual},
                                                        {ID_VIEW_ZOOM_IN, &CImageView::OnZoomIn},
                                                        {ID_VIEW_ZOOM_OUT, &CImageView::OnZoomOut}};
    return DispatchCommand(this, commands, id, ui);
}

// The keys zoom about the view's middle, or the picture's where it is
// smaller than the view.
void CImageView::OnZoomFit()
{
    viewport.Fit();
    Moved(true);
}

void CImageView::OnZoomActual()
{
    viewport.SetLevel(0, viewport.GetViewWidth() / 2, viewport.GetViewHeight() / 2);
    Moved(true);
}

void CImageView::OnZoomIn()
{
    viewport.Step(1, viewport.GetViewWidth() / 2, viewport.GetViewHeight() / 2);
    Moved(true);
}

void CImageView::OnZoomOut()
{
    viewport.Step(-1, viewport.GetViewWidth() / 2, viewport.GetViewHeight() / 2);
    Moved(true);
}

int CImageView::GetZoomPercent() const
{
    return viewport.GetPercent();
}

bool CImageView::IsOneToOne() const
{
    return !GetLoadedImage() || viewport.IsOneToOne();
}

void CImageView::OnKeyDown(UINT key, UINT, UINT)
{
    const int count = GetFrameCount();
    const int shown = GetShownFrame();
    int next = shown;
    switch (key) {
    case VK_NEXT: next = std::min(shown + 1, count - 1); break;
    case VK_PRIOR: next = std::max(shown - 1, 0); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    default: return;
    }
    if (count < 2 || next == shown) return;
    ShowFrame(next);
    FollowImage();
    Moved(true);
}

void CImageView::ConvertRows(CDIBitsConverter& image, int first, int end)
{
    if (row_revisions.size() != static_cast<std::size_t>(image.GetRows()))
        row_revisions.assign(static_cast<std::size_t>(image.GetRows()), -1);
    const std::int64_t revision = image.GetRevision();
    for (int row = first; row < end;) {
        if (row_revisions[static_cast<std::size_t>(row)] == revision) {
            ++row;
            continue;
        }
        int run = row;
        while (run < end && row_revisions[static_cast<std::size_t>(run)] != revision)
            row_revisions[static_cast<std::size_t>(run++)] = revision;
        image.ConvertRowsToDIB(dib_buffer.get(), row, run - row);
        row = run;
    }
}

void CImageView::OnPaint()
{
    CPaintDC dc(this);
    CDIBitsConverter* image = GetLoadedImage();
    vesk::WindowedRows rows;
    // A layout the conversion refuses shows the background only; the File
    // Open that loaded it has said why.
    if (!image || image->GetWindowedRows(rows).IsError()) return;
    const int left = viewport.GetScrollX(), top = viewport.GetScrollY();
    const int width = std::min(viewport.GetViewWidth(), viewport.GetPictureWidth() - left);
    const int height = std::min(viewport.GetViewHeight(), viewport.GetPictureHeight() - top);
    if (width <= 0 || height <= 0) return;

    // The bitmap the picture is composed in lasts from paint to paint.
    if (canvas.GetWidth() != width || canvas.GetHeight() != height) {
        canvas.DeleteObject();
        if (!canvas.CreateCompatibleBitmap(&dc, width, height)) return;
    }
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* before = memory.SelectObject(&canvas);
    memory.SetStretchBltMode(HALFTONE);
    if (viewport.IsOneToOne()) {
        if (!PrepareBitmap(*image, top, height)) return;
        const BITMAPINFO info = BitmapHeader(image->GetColumns(), image->GetRows());
        memory.StretchDIBits(0, 0, width, height, left, top, width, height, dib_buffer.get(), &info, DIB_RGB_COLORS,
                             SRCCOPY);
    } else {
        // Scaled, the visible part is drawn straight from the image's rows.
        part.resize(vesk::BitmapStride(width) * static_cast<std::size_t>(height));
        vesk::DrawPicturePart(rows, viewport, left, top, width, height, part.data());
        const BITMAPINFO info = BitmapHeader(width, height);
        memory.StretchDIBits(0, 0, width, height, 0, 0, width, height, part.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    dc.BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(before);
    memory.DeleteDC();
}

bool CImageView::PrepareBitmap(CDIBitsConverter& image, int top, int height)
{
    const int n = image.GetDIBSize();
    if (dib_buffer_size < n) {
        dib_buffer.reset();
        dib_buffer_size = 0;
        row_revisions.clear();
        dib_buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)]);
        if (!dib_buffer) return false;
        dib_buffer_size = n;
    }
    // Scrolling back converts nothing.
    ConvertRows(image, top, top + height);
    return true;
}
