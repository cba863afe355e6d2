#include "platform/outlined_text.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include "platform/detail/outlined_text.h"
#include "platform/detail/text.h"

namespace {

// Room around the lines for the outline, a pixel wide.
constexpr int kMargin = 1;

template <typename T>
struct GObjectRelease {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease<T>>;

struct FontRelease {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The lines as one text for the layout; bytes that are not UTF-8 become
// U+FFFD, as the layout takes nothing else.
std::string LayoutText(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    gchar* valid = g_utf8_make_valid(joined.data(), static_cast<gssize>(joined.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

// The glyphs' coverage, drawn once, becomes the outline moved a pixel each
// way in black, then the glyphs in white over it: far quicker than stroking
// the glyphs' paths, which would cost most of a repaint's time.
CairoSurface Draw(const COutlinedText::Impl& impl)
{
    GObjectPtr<PangoContext> context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
    GObjectPtr<PangoLayout> layout(pango_layout_new(context.get()));
    std::unique_ptr<PangoFontDescription, FontRelease> font(pango_font_description_new());
    pango_font_description_set_family(font.get(), impl.family.c_str());
    pango_font_description_set_size(font.get(), impl.point_size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_alignment(layout.get(),
                               impl.align == COutlinedText::Align::Right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    const std::string text = LayoutText(impl.lines);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);

    CairoSurface glyphs(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
    CairoSurface block(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + 2 * kMargin, height + 2 * kMargin));
    if (cairo_surface_status(glyphs.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(block.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(glyphs.get()));
    pango_cairo_update_layout(cr.get(), layout.get());
    pango_cairo_show_layout(cr.get(), layout.get());
    cr.reset(cairo_create(block.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx || dy) cairo_mask_surface(cr.get(), glyphs.get(), kMargin + dx, kMargin + dy);
        }
    }
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_mask_surface(cr.get(), glyphs.get(), kMargin, kMargin);
    cr.reset();
    cairo_surface_flush(block.get());
    return block;
}

}  // namespace

COutlinedText::COutlinedText(const char* cp932_family, int point_size, Align align)
    : impl_(std::make_unique<Impl>(Impl{FromCp932(cp932_family).utf8_str().data(), point_size, align, {}, nullptr}))
{
}

COutlinedText::~COutlinedText() = default;

void COutlinedText::SetLines(const std::vector<std::string>& lines)
{
    if (lines == impl_->lines) return;
    impl_->lines = lines;
    impl_->surface = lines.empty() ? nullptr : Draw(*impl_);
}

int COutlinedText::GetWidth() const
{
    return impl_->surface ? cairo_image_surface_get_width(impl_->surface.get()) : 0;
}

int COutlinedText::GetHeight() const
{
    return impl_->surface ? cairo_image_surface_get_height(impl_->surface.get()) : 0;
}
