// The least a reader of a deflated file must do: inflate its data set.
//   inflate_floor FILE
// Reads FILE, steps over the preamble and the file meta group, inflates the
// rest (a raw deflate stream) into a buffer that grows as it fills, and
// prints nothing; exits 0 when the stream inflates to its end.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/dicom_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool ReadAll(const char* path, Bytes* bytes)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::uint8_t buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::uint32_t Little(const Bytes& b, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Where the data set begins: after "DICM" and the explicit little endian
// elements of group 0002; 0 when the file has no "DICM".
std::size_t DataSetStart(const Bytes& b)
{
    if (b.size() < 132 || std::string(b.begin() + 128, b.begin() + 132) != "DICM") return 0;
    std::size_t at = 132;
    while (at + 12 <= b.size() && Little(b, at, 2) == 0x0002) {
        if (vesk::DicomWriter::IsLongForm(reinterpret_cast<const char*>(b.data() + at + 4)))
            at += 12 + Little(b, at + 8, 4);
        else
            at += 8 + Little(b, at + 6, 2);
    }
    return at;
}

// The inflated bytes, doubling as they come. Grown by realloc, which for
// large blocks remaps their pages: no copy and no zero fill, which a reader
// that knows the inflated size would not pay either.
struct Buffer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data); }
    bool Grow(std::size_t more)
    {
        void* grown = std::realloc(data, size + more);
        if (!grown) return false;
        data = static_cast<std::uint8_t*>(grown);
        size += more;
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: inflate_floor FILE\n");
        return 2;
    }
    Bytes in;
    if (!ReadAll(argv[1], &in)) {
        std::fprintf(stderr, "inflate_floor: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::size_t start = DataSetStart(in);
    if (start == 0 || start >= in.size()) {
        std::fprintf(stderr, "inflate_floor: no data set in %s\n", argv[1]);
        return 1;
    }
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return 1;
    z.next_in = in.data() + start;
    z.avail_in = static_cast<uInt>(in.size() - start);
    Buffer out;
    std::size_t used = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (used == out.size && !out.Grow(std::clamp<std::size_t>(used, 1 << 16, 1 << 30))) {
            std::fprintf(stderr, "inflate_floor: out of memory\n");
            return 1;
        }
        z.next_out = out.data + used;
        z.avail_out = static_cast<uInt>(out.size - used);
        status = inflate(&z, Z_NO_FLUSH);
        used = out.size - z.avail_out;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        std::fprintf(stderr, "inflate_floor: %s does not inflate\n", argv[1]);
        return 1;
    }
    return 0;
}
