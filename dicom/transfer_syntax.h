// The transfer syntaxes the library knows, as data: how each encodes its
// data set and what its pixel data holds. Every reader of a transfer syntax
// looks it up here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class CElement;

namespace vesk {

enum class ByteOrder : std::uint8_t { Little, Big };

// How the elements of a data set are encoded: with or without the VR in
// their headers, and the byte order of their tag numbers and lengths.
struct Encoding {
    bool explicit_vr = true;
    ByteOrder order = ByteOrder::Little;

    friend constexpr bool operator==(Encoding a, Encoding b)
    {
        return a.explicit_vr == b.explicit_vr && a.order == b.order;
    }
    friend constexpr bool operator!=(Encoding a, Encoding b) { return !(a == b); }
};

inline constexpr Encoding kExplicitLittle{true, ByteOrder::Little};
inline constexpr Encoding kImplicitLittle{false, ByteOrder::Little};
inline constexpr Encoding kExplicitBig{true, ByteOrder::Big};

// What the frames of encapsulated pixel data are compressed with: the
// codec that decodes them is found by this kind, outside the library.
enum class Compression : std::uint8_t {
    None,             // native pixel data
    Rle,              // RLE Lossless
    JpegBaseline,     // JPEG process 1, 8 bits
    JpegExtended,     // JPEG processes 2 and 4, 8 or 12 bits
    JpegProgressive,  // JPEG by spectral selection or full progression (processes 6, 8, 10, 12)
    JpegLossless,     // JPEG process 14
    JpegLs,           // JPEG-LS, lossless or near-lossless
    Jpeg2000,         // JPEG 2000, lossless or lossy
    Htj2k,            // High-Throughput JPEG 2000, lossless or lossy
    JpegXl,           // JPEG XL, lossless, lossy or a recompressed JPEG
    Other,            // encapsulated, in a form no decoder here reads
};

struct TransferSyntax {
    std::string_view uid;
    const char* name;
    Encoding encoding;
    // The data set after the file meta group is one raw deflate stream.
    bool deflated;
    Compression compression;

    bool IsEncapsulated() const { return compression != Compression::None; }
};

// The syntax named by `uid`, or none for a UID the library does not know
// (whose data set is read as explicit VR little endian).
const TransferSyntax* FindTransferSyntax(std::string_view uid);

// The UID that a transfer syntax value names: its bytes up to the first NUL,
// so that the usual NUL padding is dropped while a blank is kept (a value
// padded with a blank names no syntax).
std::string_view TransferSyntaxUid(const std::uint8_t* value, std::size_t length);

// The transfer syntax that (0002,0010) of `root` names: none without it or
// for a UID the library does not know.
const TransferSyntax* TransferSyntaxOf(const CElement* root);

}  // namespace vesk
