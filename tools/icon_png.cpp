// Writes one image of the viewer's icon as a PNG file, for the desktop's
// icon theme:
//   icon_png SIZE OUT.png
// The pixels are the viewer's own icon rows (viewer/resource_icon.cpp);
// their indexes are looked up in the palette the window layer uses
// (platform/icon_palette.h). The file is 8-bit RGBA, its image
// data zlib-wrapped in stored (uncompressed) deflate blocks, so no library
// is needed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/icon_palette.h"
#include "viewer/resource_icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

std::uint32_t Adler32(const Bytes& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void PutChunk(Bytes& out, const char type[4], const Bytes& data)
{
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of `raw` in stored deflate blocks.
Bytes Zlib(const Bytes& raw)
{
    Bytes out{0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    PutU32(out, Adler32(raw));
    return out;
}

Bytes Png(const IconImage& icon)
{
    Bytes raw;  // each row: filter type 0, then RGBA per pixel
    for (int y = 0; y < icon.size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < icon.size; ++x) {
            const int index = IconPaletteIndex(icon.rows[y][x]);
            for (int c = 0; c < 3; ++c) raw.push_back(index < 0 ? 0 : kIconPalette[index][c]);
            raw.push_back(index < 0 ? 0 : 255);
        }
    }
    Bytes header;
    PutU32(header, static_cast<std::uint32_t>(icon.size));
    PutU32(header, static_cast<std::uint32_t>(icon.size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter method 0, not interlaced

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Zlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_png SIZE OUT.png\n");
        return 2;
    }
    const std::string size = argv[1];
    const IconImage* icon = size == "32" ? &kIcon32 : size == "16" ? &kIcon16 : nullptr;
    if (!icon) {
        std::fprintf(stderr, "icon_png: no icon image of size %s (there are 32 and 16)\n", argv[1]);
        return 2;
    }
    for (int y = 0; y < icon->size; ++y) {
        if (std::strlen(icon->rows[y]) != static_cast<std::size_t>(icon->size)) {
            std::fprintf(stderr, "icon_png: row %d of the %s-pixel image is not %s pixels long\n", y, argv[1], argv[1]);
            return 1;
        }
    }
    const Bytes png = Png(*icon);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
