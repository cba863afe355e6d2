#include "platform/icon.h"

#include <wx/image.h>

#include "platform/resources.h"

namespace {

// The standard 16-colour palette, in index order.
constexpr unsigned char kPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

int PaletteIndex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // transparent
}

wxBitmap ToBitmap(const IconImage& icon)
{
    wxImage image(icon.size, icon.size);
    image.InitAlpha();
    for (int y = 0; y < icon.size; ++y) {
        const char* row = icon.rows[y];
        for (int x = 0; x < icon.size; ++x) {
            const int index = PaletteIndex(row[x]);
            if (index < 0) {
                image.SetAlpha(x, y, 0);
                continue;
            }
            image.SetRGB(x, y, kPalette[index][0], kPalette[index][1], kPalette[index][2]);
            image.SetAlpha(x, y, 255);
        }
    }
    return wxBitmap(image);
}

}  // namespace

wxBitmap IconBitmap(UINT id, int size)
{
    if (const IconResource* icon = FindIcon(id)) {
        for (const auto& image : icon->images) {
            if (image.size == size) return ToBitmap(image);
        }
    }
    return wxBitmap();
}

wxIconBundle IconBundle(UINT id)
{
    wxIconBundle bundle;
    if (const IconResource* icon = FindIcon(id)) {
        for (const auto& image : icon->images) {
            wxIcon i;
            i.CopyFromBitmap(ToBitmap(image));
            bundle.AddIcon(i);
        }
    }
    return bundle;
}
