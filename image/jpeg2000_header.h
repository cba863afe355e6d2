// What is read of a JPEG 2000 frame before OpenJPEG is given it. OpenJPEG
// sets up coding parameters for every tile and component while it reads the
// main header, and structures for every precinct and code block of a tile
// before it reads its packets, so a header that claims more than the frame
// can hold is refused here, before the library allocates for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk/image/frame_decoder.h"

namespace vesk {

enum class Jpeg2000Format { kRefused, kCodestream, kJp2 };

struct CJpeg2000Frame {
    Jpeg2000Format format = Jpeg2000Format::kRefused;
    // The pixels of its largest tile, which tell whether decoding a tile on
    // several threads pays for starting them.
    std::uint64_t tile_pixels = 0;
    // Some of its code blocks are of HTJ2K's block coder.
    bool high_throughput = false;
};

// A bare codestream, or a JP2 file whose first contiguous codestream box
// holds one, when its headers fit the layout (1 or 3 samples of 8 or 16
// bits): the image size, the component count and precisions, the tiles, the
// quality layers, decomposition levels, precincts and code blocks, and the
// lengths of the capabilities (CAP) and profile (CPF) segments; format
// kRefused otherwise. Code blocks of HTJ2K's coder, alone or mixed with
// plain ones, are refused unless `high_throughput` (an HTJ2K syntax).
CJpeg2000Frame CheckJpeg2000Frame(const std::uint8_t* data, std::size_t size, const CFrameLayout& layout,
                                  bool high_throughput);

}  // namespace vesk
