#include "platform/clipboard.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <cstdint>
#include <cstdlib>

bool CopyDIBToClipboard(const BITMAPINFO& info, const void* bits)
{
    const int width = info.bmiHeader.biWidth, height = std::abs(info.bmiHeader.biHeight);
    if (width <= 0 || height <= 0 || info.bmiHeader.biBitCount != 24) return false;
    wxImage image(width, height, false);
    const auto* source = static_cast<const std::uint8_t*>(bits);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::uint8_t* out = image.GetData();
    for (int y = 0; y < height; ++y) {
        // Bottom-up rows of blue, green and red.
        const int stored = info.bmiHeader.biHeight > 0 ? height - 1 - y : y;
        const std::uint8_t* row = source + static_cast<std::size_t>(stored) * stride;
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
        }
    }
    // The desktop's programs take images from the clipboard as PNG.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxClipboardLocker locker;
    if (!locker) return false;
    return wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
}

bool CopyTextToClipboard(const std::string& text)
{
    wxClipboardLocker locker;
    if (!locker) return false;
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
}
