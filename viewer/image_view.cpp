#include "viewer/image_view.h"

#include <algorithm>
#include <new>

#include "platform/dc.h"
#include "viewer/image_loading.h"
#include "viewer/main_frame.h"

std::unique_ptr<std::uint8_t[]> CImageView::dib_buffer;
std::int32_t CImageView::dib_buffer_size = 0;

bool CImageView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs)) return false;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW, COLOR_WINDOW + 1, 0);
    return true;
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
    Invalidate(false);
    // The view is the main frame's own.
    if (auto* frame = static_cast<CMainFrame*>(GetParentFrame())) frame->ShowFrameInTitle();
}

void CImageView::OnPaint()
{
    CPaintDC dc(this);
    CDIBitsConverter* image = GetLoadedImage();
    // A layout the conversion refuses shows the background only; the File
    // Open that loaded it has said why.
    if (!image || image->CheckLayout().IsError()) return;

    const int n = image->GetDIBSize();
    if (dib_buffer_size < n) {
        dib_buffer.reset();
        dib_buffer_size = 0;
        dib_buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n)]);
        if (!dib_buffer) return;
        dib_buffer_size = n;
    }

    CRect rect;
    GetWindowRect(&rect);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    CBitmap* before = nullptr;
    const bool have_bitmap = bitmap.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height());
    if (have_bitmap) before = memory.SelectObject(&bitmap);

    const int columns = image->GetColumns();
    const int rows = image->GetRows();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = columns;
    info.bmiHeader.biHeight = rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;

    image->ConvertToDIB(dib_buffer.get());
    memory.SetStretchBltMode(HALFTONE);
    memory.StretchDIBits(0, 0, columns, rows, 0, 0, columns, rows, dib_buffer.get(), &info, DIB_RGB_COLORS, SRCCOPY);
    dc.BitBlt(0, 0, columns, rows, &memory, 0, 0, SRCCOPY);

    if (have_bitmap) memory.SelectObject(before);
    bitmap.DeleteObject();
    memory.DeleteDC();
}
