// Writing a picture as a PNG file, with libpng.
#pragma once

#include <cstdint>
#include <functional>

namespace vesk {

// Writes `width` x `height` pixels of 8-bit grey (channels 1) or RGB
// (channels 3) to `path`; `row` is asked for each row, top first, and fills
// width * channels bytes. False when the file cannot be written; a file
// begun is then removed.
bool WritePng(const char* path, int width, int height, int channels,
              const std::function<void(int y, std::uint8_t* row)>& row);

}  // namespace vesk
