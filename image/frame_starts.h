// The first bytes that open a frame of the codecs whose frames have a start
// marker: how fragments are told apart into frames without an offset table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// JPEG's and JPEG-LS's start of image.
bool OpensJpegFrame(const std::uint8_t* first, std::size_t size);

// A JPEG 2000 codestream's start and image size (plain and high-throughput
// alike), or the signature box of a JP2 file.
bool OpensJpeg2000Frame(const std::uint8_t* first, std::size_t size);

// A bare JPEG XL codestream's FF 0A, or the container's signature box.
bool OpensJpegXlFrame(const std::uint8_t* first, std::size_t size);

}  // namespace vesk
