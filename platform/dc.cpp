#include "platform/dc.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/wnd.h"

struct CBitmap::Impl {
    wxBitmap bitmap;
};

struct CDC::Impl {
    std::unique_ptr<wxPaintDC> paint;
    std::unique_ptr<wxMemoryDC> memory;
    CBitmap* selected = nullptr;
    wxDC* dc() const { return paint ? static_cast<wxDC*>(paint.get()) : memory.get(); }
};

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

bool CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    auto impl = std::make_unique<Impl>();
    impl->bitmap.Create(width, height, 24);
    if (!impl->bitmap.IsOk()) return false;
    impl_ = std::move(impl);
    return true;
}

void CBitmap::DeleteObject()
{
    impl_.reset();
}

CDC::CDC() : impl_(std::make_unique<Impl>())
{
}
CDC::~CDC() = default;

bool CDC::CreateCompatibleDC(CDC*)
{
    impl_->memory = std::make_unique<wxMemoryDC>();
    return true;
}

void CDC::DeleteDC()
{
    impl_->memory.reset();
    impl_->selected = nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* before = impl_->selected;
    if (!impl_->memory) return nullptr;
    if (bitmap && bitmap->GetImpl()) {
        impl_->memory->SelectObject(bitmap->GetImpl()->bitmap);
        impl_->selected = bitmap;
    } else {
        impl_->memory->SelectObject(wxNullBitmap);
        impl_->selected = nullptr;
    }
    return before;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int src_x, int src_y, int src_width, int src_height,
                       const void* bits, const BITMAPINFO* info, UINT, DWORD)
{
    if (!impl_->memory || !impl_->selected || !bits || width != src_width || height != src_height) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0) return 0;
    wxBitmap& target = impl_->selected->GetImpl()->bitmap;
    // Only what lands inside the target is converted.
    const int columns = std::min({width, target.GetWidth() - x, h.biWidth - src_x});
    const int rows = std::min({height, target.GetHeight() - y, h.biHeight - src_y});
    if (x < 0 || y < 0 || src_x < 0 || src_y < 0 || columns <= 0 || rows <= 0) return 0;

    const auto stride = (static_cast<std::size_t>(h.biWidth) * 3 + 3) / 4 * 4;
    const auto* dib = static_cast<const std::uint8_t*>(bits);
    impl_->memory->SelectObject(wxNullBitmap);  // pixels are written while no context holds them
    {
        wxNativePixelData data(target);
        if (data) {
            wxNativePixelData::Iterator row_start(data);
            row_start.Offset(data, x, y);
            for (int r = 0; r < rows; ++r) {
                // Image row src_y + r is stored counting from the bottom.
                const std::uint8_t* src = dib + static_cast<std::size_t>(h.biHeight - 1 - (src_y + r)) * stride +
                                          static_cast<std::size_t>(src_x) * 3;
                wxNativePixelData::Iterator p = row_start;
                for (int c = 0; c < columns; ++c, ++p, src += 3) {
                    p.Blue() = src[0];
                    p.Green() = src[1];
                    p.Red() = src[2];
                }
                row_start.OffsetY(data, 1);
            }
        }
    }
    impl_->memory->SelectObject(target);
    return rows;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* src, int src_x, int src_y, DWORD)
{
    wxDC* to = impl_->dc();
    wxDC* from = src ? src->impl_->dc() : nullptr;
    if (!to || !from) return false;
    // Nothing lies beyond a memory context's bitmap.
    if (src->impl_->memory) {
        if (!src->impl_->selected) return false;
        const wxBitmap& bitmap = src->impl_->selected->GetImpl()->bitmap;
        width = std::min(width, bitmap.GetWidth() - src_x);
        height = std::min(height, bitmap.GetHeight() - src_y);
    }
    if (width <= 0 || height <= 0) return true;
    return to->Blit(x, y, width, height, from, src_x, src_y, wxCOPY);
}

CPaintDC::CPaintDC(CWnd* window)
{
    wxWindow* w = window->GetHandle();
    impl_->paint = std::make_unique<wxPaintDC>(w);
    // The background is painted here, whether or not the invalidation asked
    // for erasing: the picture is drawn over it within the same paint.
    impl_->paint->SetBackground(wxBrush(w->GetBackgroundColour()));
    impl_->paint->Clear();
}

CPaintDC::~CPaintDC() = default;
