// What a JPEG-LS frame's own markers declare, read before the frame goes to
// CharLS, which trusts them: it sizes its output by the frame header and the
// first scan but writes each scan as that scan declares, and it can spend
// seconds on a scan that runs out of bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

struct CJpegLsHeader {
    int precision = 0;
    int columns = 0;
    int rows = 0;
    int components = 0;
    // That of every scan: 0 a scan per component, 1 by line, 2 by sample.
    int interleave = 0;
    // The frame's bytes up to and with its end-of-image marker; what follows
    // (a fragment's padding) is not the frame's.
    std::size_t size = 0;
};

// Walks the frame's markers: start of image; one frame header of
// full-resolution components; preset coding parameters, restart intervals,
// application data and comments; the scans, each with its entropy-coded
// data, of one interleave mode and one NEAR, covering the frame's components
// once in their order; the end-of-image marker. False for anything else:
// mapping tables, sizes beyond the frame header, a marker cut short.
bool ReadJpegLsHeader(const std::uint8_t* data, std::size_t size, CJpegLsHeader& header);

}  // namespace vesk
