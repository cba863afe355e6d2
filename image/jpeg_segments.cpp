#include "vesk/image/jpeg_segments.h"

#include <algorithm>

std::size_t vesk::jpeg::FindMarker(const std::uint8_t* data, std::size_t size, std::size_t pos)
{
    for (; pos + 1 < size; ++pos)
        if (data[pos] == 0xFF && data[pos + 1] != 0x00 && data[pos + 1] != 0xFF) return pos;
    return size;
}

bool vesk::jpeg::StartsImage(const std::uint8_t* data, std::size_t size)
{
    return size >= 2 && data[0] == 0xFF && data[1] == kSoi;
}

bool vesk::jpeg::NextSegment(const std::uint8_t* data, std::size_t size, std::size_t& pos, Segment& segment)
{
    if (pos >= size || data[pos] != 0xFF) return false;
    while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
    if (size - pos < 3) return false;
    const std::size_t length = ReadU16(data + pos + 1);
    if (length < 2 || length > size - pos - 1) return false;
    segment.marker = data[pos];
    segment.body = data + pos + 3;
    segment.bytes = length - 2;
    pos += 1 + length;
    return true;
}

bool vesk::jpeg::ReadFrameHeader(const Segment& segment, const vesk::CFrameLayout& layout, FrameHeader& frame)
{
    const std::uint8_t* p = segment.body;
    if (segment.bytes < 6) return false;
    const std::size_t count = p[5];
    if (ReadU16(p + 1) != static_cast<unsigned>(layout.rows) ||
        ReadU16(p + 3) != static_cast<unsigned>(layout.columns) ||
        count != static_cast<std::size_t>(layout.samples_per_pixel) || count > frame.components.size() ||
        segment.bytes != 6 + 3 * count)
        return false;
    for (std::size_t c = 0; c < count; ++c) {
        const std::uint8_t* component = p + 6 + 3 * c;
        FrameComponent& to = frame.components[c];
        to = FrameComponent{component[0], component[1] >> 4, component[1] & 15, component[2]};
        for (std::size_t before = 0; before < c; ++before)
            if (frame.components[before].id == to.id) return false;
    }
    frame.precision = p[0];
    frame.count = count;
    return true;
}

bool vesk::jpeg::CodingTables::Read(const Segment& segment)
{
    const std::uint8_t* p = segment.body;
    const std::size_t bytes = segment.bytes;
    if (segment.marker == kDri) {
        if (bytes != 2) return false;
        restart_interval = ReadU16(p);
        return true;
    }
    std::size_t at = 0;
    while (at < bytes) {
        if (bytes - at < 17) return false;
        const int kind = p[at] >> 4;
        const int slot = p[at] & 15;
        const std::uint8_t* counts = p + at + 1;
        std::size_t total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i];
        if (kind > 1 || slot > 3 || total > 256 || bytes - at - 17 < total) return false;
        HuffmanTable& table = (kind == 0 ? dc : ac)[static_cast<std::size_t>(slot)];
        if (!table.Build(counts, counts + 16, total, kind == 0 ? Symbols::kDifferences : Symbols::kRunLengths))
            return false;
        at += 17 + total;
    }
    return true;
}

bool vesk::jpeg::ReadScanHeader(const Segment& segment, const FrameHeader& frame, ScanHeader& scan)
{
    const std::uint8_t* p = segment.body;
    if (segment.bytes < 1) return false;
    scan.count = p[0];
    if (scan.count < 1 || scan.count > frame.count || segment.bytes != 4 + 2 * scan.count) return false;
    const auto ids_end = frame.components.begin() + static_cast<std::ptrdiff_t>(frame.count);
    for (std::size_t i = 0; i < scan.count; ++i) {
        const int id = p[1 + 2 * i];
        const auto found =
            std::find_if(frame.components.begin(), ids_end, [id](const FrameComponent& c) { return c.id == id; });
        const auto k = static_cast<std::size_t>(found - frame.components.begin());
        const auto before = scan.component.begin() + static_cast<std::ptrdiff_t>(i);
        if (found == ids_end || std::find(scan.component.begin(), before, k) != before) return false;
        scan.component[i] = k;
        scan.dc_table[i] = p[2 + 2 * i] >> 4;
        scan.ac_table[i] = p[2 + 2 * i] & 15;
    }
    const std::uint8_t* tail = p + 1 + 2 * scan.count;
    scan.start = tail[0];
    scan.end = tail[1];
    scan.high = tail[2] >> 4;
    scan.low = tail[2] & 15;
    return true;
}
