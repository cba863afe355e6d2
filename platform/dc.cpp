#include "platform/dc.h"

#include <cairo.h>
#include <wx/dcclient.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/detail/cairo_surface.h"
#include "platform/detail/outlined_text.h"
#include "platform/wnd.h"

// A memory bitmap is a cairo image surface in the display's own 32-bit
// layout, so that a blit hands it to the window as it stands: no toolkit
// bitmap, and none of its conversions between pixel formats on each paint.
struct CBitmap::Impl {
    CairoSurface surface;
};

struct CDC::Impl {
    std::unique_ptr<wxPaintDC> paint;
    bool memory = false;
    CBitmap* selected = nullptr;
    cairo_surface_t* surface() const { return selected ? selected->GetImpl()->surface.get() : nullptr; }
};

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

bool CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    auto impl = std::make_unique<Impl>();
    impl->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    impl_ = std::move(impl);
    return true;
}

void CBitmap::DeleteObject()
{
    impl_.reset();
}

int CBitmap::GetWidth() const
{
    return impl_ ? cairo_image_surface_get_width(impl_->surface.get()) : 0;
}

int CBitmap::GetHeight() const
{
    return impl_ ? cairo_image_surface_get_height(impl_->surface.get()) : 0;
}

CDC::CDC() : impl_(std::make_unique<Impl>())
{
}
CDC::~CDC() = default;

bool CDC::CreateCompatibleDC(CDC*)
{
    impl_->memory = true;
    return true;
}

void CDC::DeleteDC()
{
    impl_->memory = false;
    impl_->selected = nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* before = impl_->selected;
    if (!impl_->memory) return nullptr;
    impl_->selected = bitmap && bitmap->GetImpl() ? bitmap : nullptr;
    return before;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int src_x, int src_y, int src_width, int src_height,
                       const void* bits, const BITMAPINFO* info, UINT, DWORD)
{
    cairo_surface_t* target = impl_->surface();
    if (!target || !bits || width != src_width || height != src_height) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0) return 0;
    // Only what lands inside the target is converted.
    const int columns = std::min({width, cairo_image_surface_get_width(target) - x, h.biWidth - src_x});
    const int rows = std::min({height, cairo_image_surface_get_height(target) - y, h.biHeight - src_y});
    if (x < 0 || y < 0 || src_x < 0 || src_y < 0 || columns <= 0 || rows <= 0) return 0;

    const auto stride = (static_cast<std::size_t>(h.biWidth) * 3 + 3) / 4 * 4;
    const auto* dib = static_cast<const std::uint8_t*>(bits);
    cairo_surface_flush(target);
    std::uint8_t* data = cairo_image_surface_get_data(target);
    const auto target_stride = static_cast<std::size_t>(cairo_image_surface_get_stride(target));
    for (int r = 0; r < rows; ++r) {
        // Image row src_y + r is stored counting from the bottom.
        const std::uint8_t* src =
            dib + static_cast<std::size_t>(h.biHeight - 1 - (src_y + r)) * stride + static_cast<std::size_t>(src_x) * 3;
        auto* to = data + static_cast<std::size_t>(y + r) * target_stride + static_cast<std::size_t>(x) * 4;
        // One native word a pixel: red, green and blue from the top byte down.
        for (int c = 0; c < columns; ++c, src += 3, to += 4) {
            const std::uint32_t word = 0xFF000000u | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
            std::memcpy(to, &word, sizeof word);
        }
    }
    cairo_surface_mark_dirty_rectangle(target, x, y, columns, rows);
    return rows;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* src, int src_x, int src_y, DWORD)
{
    // A memory context's bitmap onto a window's: the one copy painting needs.
    cairo_surface_t* from = src ? src->impl_->surface() : nullptr;
    auto* to = impl_->paint ? static_cast<cairo_t*>(impl_->paint->GetHandle()) : nullptr;
    if (!from || !to) return false;
    // Nothing lies beyond the bitmap.
    width = std::min(width, cairo_image_surface_get_width(from) - src_x);
    height = std::min(height, cairo_image_surface_get_height(from) - src_y);
    if (width <= 0 || height <= 0) return true;
    cairo_save(to);
    cairo_set_operator(to, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(to, from, x - src_x, y - src_y);
    // Where the window's scale is not 1 each pixel stays a sharp square.
    cairo_pattern_set_filter(cairo_get_source(to), CAIRO_FILTER_NEAREST);
    cairo_rectangle(to, x, y, width, height);
    cairo_fill(to);
    cairo_restore(to);
    return true;
}

void CDC::DrawOutlinedText(const COutlinedText& text, int x, int y)
{
    cairo_surface_t* block = text.GetImpl()->surface.get();
    auto* to = impl_->paint ? static_cast<cairo_t*>(impl_->paint->GetHandle()) : nullptr;
    if (!block || !to) return;
    cairo_save(to);
    cairo_set_source_surface(to, block, x, y);
    cairo_pattern_set_filter(cairo_get_source(to), CAIRO_FILTER_NEAREST);
    cairo_rectangle(to, x, y, text.GetWidth(), text.GetHeight());
    cairo_fill(to);
    cairo_restore(to);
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
