// The colours of icon images: one character per pixel, '0'..'9' and 'a'..'f'
// indexing the standard 16-colour palette, anything else transparent. Free of
// the toolkit, so that tools writing the icon files share it.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t kIconPalette[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The palette index of an icon pixel, or -1 for a transparent one.
inline int IconPaletteIndex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
