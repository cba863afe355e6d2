// What the JPEG 2000 and HTJ2K tests build frames with: big-endian numbers,
// marker segments, and the JP2 boxes writers put a codestream in.
#pragma once

#include <cstdint>
#include <vector>

namespace vesk::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}
inline void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}
inline Bytes Join(Bytes a, const Bytes& b)
{
    Append(a, b);
    return a;
}

inline Bytes Segment(unsigned marker, const Bytes& body)
{
    Bytes out;
    Put16(out, marker);
    Put16(out, static_cast<unsigned>(body.size() + 2));
    Append(out, body);
    return out;
}

inline Bytes Box(const char* type, const Bytes& contents)
{
    Bytes out;
    Put32(out, static_cast<std::uint32_t>(8 + contents.size()));
    out.insert(out.end(), type, type + 4);
    Append(out, contents);
    return out;
}

// Signature, file type and header boxes of a greyscale JP2 file.
inline Bytes Jp2Start(unsigned width, unsigned height, const Bytes& more_header = {})
{
    Bytes out = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    Append(out, Box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '}));
    Bytes ihdr;
    Put32(ihdr, height);
    Put32(ihdr, width);
    Put16(ihdr, 1);
    for (std::uint8_t b : {7, 7, 0, 0}) ihdr.push_back(b);
    Bytes header = Box("ihdr", ihdr);
    Append(header, Box("colr", {1, 0, 0, 0, 0, 0, 17}));
    Append(header, more_header);
    Append(out, Box("jp2h", header));
    return out;
}

// A codestream box: its length as a box length, as the 8-byte length after
// a length of 1, or 0 for one that runs to the end.
enum class Length { kBox, kLong, kToEnd };
inline Bytes CodestreamBox(const Bytes& codestream, Length length, std::int64_t error = 0)
{
    Bytes out;
    if (length == Length::kLong) {
        Put32(out, 1);
        out.insert(out.end(), {'j', 'p', '2', 'c'});
        const std::uint64_t n = static_cast<std::uint64_t>(16 + static_cast<std::int64_t>(codestream.size()) + error);
        Put32(out, static_cast<std::uint32_t>(n >> 32));
        Put32(out, static_cast<std::uint32_t>(n));
    } else {
        Put32(out, length == Length::kToEnd ? 0 : static_cast<std::uint32_t>(8 + codestream.size() + error));
        out.insert(out.end(), {'j', 'p', '2', 'c'});
    }
    Append(out, codestream);
    return out;
}

}  // namespace vesk::test
