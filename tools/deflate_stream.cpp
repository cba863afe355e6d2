#include "tools/deflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace vesk {

namespace {

// Ends the stream however the compression leaves.
struct Deflater {
    z_stream z{};
    ~Deflater() { deflateEnd(&z); }
};

[[noreturn]] void Fail(const char* what, const z_stream& z)
{
    throw std::runtime_error(std::string(what) + " failed" + (z.msg ? std::string(": ") + z.msg : std::string()));
}

}  // namespace

std::vector<std::uint8_t> DeflateRaw(const std::uint8_t* data, std::size_t size, int level)
{
    Deflater d;
    z_stream& z = d.z;
    // Negative window bits: no header and no checksum.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail("deflateInit2", z);
    std::vector<std::uint8_t> out;
    std::size_t taken = 0;
    for (;;) {
        // zlib counts in 32 bits: the input goes in pieces, and the output
        // grows by pieces as it fills, doubling up to 1 GiB at a time.
        if (z.avail_in == 0 && taken < size) {
            const std::size_t piece = std::min<std::size_t>(size - taken, std::numeric_limits<uInt>::max());
            z.next_in = const_cast<Bytef*>(data + taken);
            z.avail_in = static_cast<uInt>(piece);
            taken += piece;
        }
        if (z.avail_out == 0) {
            const std::size_t used = out.size();
            const std::size_t piece = std::clamp<std::size_t>(used, 1 << 16, 1 << 30);
            out.resize(used + piece);
            z.next_out = out.data() + used;
            z.avail_out = static_cast<uInt>(piece);
        }
        const int status = deflate(&z, taken == size ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && status != Z_BUF_ERROR) Fail("deflate", z);
    }
    out.resize(out.size() - z.avail_out);
    return out;
}

}  // namespace vesk
