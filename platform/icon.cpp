#include "platform/detail/icon.h"

#include <wx/image.h>

#include "platform/icon_palette.h"
#include "platform/resources.h"

namespace {

wxBitmap ToBitmap(const IconImage& icon)
{
    wxImage image(icon.size, icon.size);
    image.InitAlpha();
    for (int y = 0; y < icon.size; ++y) {
        const char* row = icon.rows[y];
        for (int x = 0; x < icon.size; ++x) {
            const int index = IconPaletteIndex(row[x]);
            if (index < 0) {
                image.SetAlpha(x, y, 0);
                continue;
            }
            image.SetRGB(x, y, kIconPalette[index][0], kIconPalette[index][1], kIconPalette[index][2]);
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
