#include "viewer/image_view.h"

#include "viewer/image_loading.h"
#include "viewer/main_frame.h"
#include "viewer/resource_ids.h"

namespace {

// Screen pixels a scroll bar's arrow moves the picture by.
constexpr int kLineStep = 16;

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
    if (info_shown) ShowFileInfo();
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
    auto* frame = static_cast<CMainFrame*>(GetParentFrame());
    if (!frame) return;
    switch (key) {
    case VK_NEXT: frame->PageThrough(vesk::Page::Next); break;
    case VK_PRIOR: frame->PageThrough(vesk::Page::Previous); break;
    case VK_HOME: frame->PageThrough(vesk::Page::First); break;
    case VK_END: frame->PageThrough(vesk::Page::Last); break;
    default: break;
    }
}

void CImageView::ShowPaged(bool new_file)
{
    if (new_file && info_shown) ShowFileInfo();
    FollowImage();
    Moved(true);
}
