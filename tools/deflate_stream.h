// Raw deflate streams (no zlib or gzip wrapper), as a deflated DICOM file
// stores its data set after the file meta group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// `size` bytes at `data` compressed at zlib `level` (0 to 9); throws
// std::runtime_error when zlib fails.
std::vector<std::uint8_t> DeflateRaw(const std::uint8_t* data, std::size_t size, int level = 6);

}  // namespace vesk
