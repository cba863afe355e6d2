// The view's painting: at 1:1 from the bitmap of the whole image, scaled
// straight from the image's rows.
#include "viewer/image_view.h"

#include <algorithm>
#include <new>

#include "platform/clipboard.h"
#include "platform/dc.h"
#include "viewer/image_loading.h"
#include "viewer/info_overlay.h"
#include "viewer/picture_part.h"
#include "viewer/pixel_readout.h"

std::unique_ptr<std::uint8_t[]> CImageView::dib_buffer;
std::int32_t CImageView::dib_buffer_size = 0;
std::vector<std::int64_t> CImageView::row_revisions;

namespace {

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

}  // namespace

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
    int left = 0, top = 0, width = 0, height = 0;
    if (!image || image->GetWindowedRows(rows).IsError() || !VisiblePart(left, top, width, height)) return;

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
    if (info_shown) DrawInfo(dc, *image);
}

void CImageView::ShowInfo(bool shown)
{
    info_shown = shown;
    info_revision = -1;
    if (shown) ShowFileInfo();
    Invalidate(false);
}

void CImageView::ShowFileInfo()
{
    const CElement* tree = GetFileTree();
    const vesk::FileInfo file = tree ? vesk::GatherFileInfo(*tree) : vesk::FileInfo();
    patient_info.SetLines(file.patient);
    study_info.SetLines(file.study);
    image_info.SetLines(file.image);
}

void CImageView::DrawInfo(CDC& dc, const CDIBitsConverter& image)
{
    // Built when they change, not on every paint: a drag of the picture
    // repaints with the texts as they are.
    const int percent = viewport.GetPercent();
    if (image.GetRevision() != info_revision || percent != info_percent) {
        info_revision = image.GetRevision();
        info_percent = percent;
        const vesk::CPixelSource* pixels = GetLoadedPixels();
        const std::string window =
            pixels ? vesk::WindowReadout(*pixels, image.GetWindowCenter(), image.GetWindowWidth()) : "";
        view_info.SetLines(vesk::ViewInfo(window, percent, GetShownFrame(), GetFrameCount()));
    }
    // In the view's corners, wherever the picture lies.
    constexpr int kMargin = 4;
    const int right = viewport.GetViewWidth() - kMargin, bottom = viewport.GetViewHeight() - kMargin;
    dc.DrawOutlinedText(patient_info, kMargin, kMargin);
    dc.DrawOutlinedText(study_info, right - study_info.GetWidth(), kMargin);
    dc.DrawOutlinedText(image_info, kMargin, bottom - image_info.GetHeight());
    dc.DrawOutlinedText(view_info, right - view_info.GetWidth(), bottom - view_info.GetHeight());
}

bool CImageView::VisiblePart(int& left, int& top, int& width, int& height) const
{
    left = viewport.GetScrollX();
    top = viewport.GetScrollY();
    width = std::min(viewport.GetViewWidth(), viewport.GetPictureWidth() - left);
    height = std::min(viewport.GetViewHeight(), viewport.GetPictureHeight() - top);
    return width > 0 && height > 0;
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

void CImageView::CopyPicture()
{
    CDIBitsConverter* image = GetLoadedImage();
    vesk::WindowedRows rows;
    int left = 0, top = 0, width = 0, height = 0;
    if (!image || image->GetWindowedRows(rows).IsError() || !VisiblePart(left, top, width, height)) return;
    std::vector<std::uint8_t> picture(vesk::BitmapStride(width) * static_cast<std::size_t>(height));
    vesk::DrawPicturePart(rows, viewport, left, top, width, height, picture.data());
    CopyDIBToClipboard(BitmapHeader(width, height), picture.data());
}
