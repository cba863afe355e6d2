#include "png/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace vesk {

namespace {

// libpng's write state, destroyed on every way out.
struct PngWrite {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// Everything that libpng's error jump may cross stays outside this function.
bool Write(std::FILE* out, int width, int height, int channels, const std::function<void(int, std::uint8_t*)>& row,
           std::vector<std::uint8_t>& bytes)
{
    PngWrite write;
    if (!write.info) return false;
    if (setjmp(png_jmpbuf(write.png))) return false;
    png_init_io(write.png, out);
    // Speed over size: a frame is written as it is asked for, often as a
    // thumbnail that nobody keeps.
    png_set_compression_level(write.png, 1);
    png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(write.png, write.info);
    for (int y = 0; y < height; ++y) {
        row(y, bytes.data());
        png_write_row(write.png, bytes.data());
    }
    png_write_end(write.png, nullptr);
    return true;
}

}  // namespace

bool WritePng(const char* path, int width, int height, int channels,
              const std::function<void(int y, std::uint8_t* row)>& row)
{
    std::FILE* out = std::fopen(path, "wbe");
    if (!out) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels));
    const bool written = Write(out, width, height, channels, row, bytes);
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return true;
    std::remove(path);
    return false;
}

}  // namespace vesk
