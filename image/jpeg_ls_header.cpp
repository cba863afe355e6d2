#include "vesk/image/jpeg_ls_header.h"

#include <array>
#include <cstring>

#include "vesk/image/jpeg_segments.h"

namespace {

// Of the preset parameters, only the coding parameters: identifier, MAXVAL,
// T1, T2, T3 and RESET.
constexpr std::uint8_t kPresetCodingParameters = 1;
constexpr std::size_t kPresetCodingBytes = 11;

// Where the marker after a scan's entropy-coded data begins, or `size`. In
// that data a 0xFF is followed by a byte below 0x80; restart markers belong
// to it.
std::size_t SkipScanData(const std::uint8_t* data, std::size_t size, std::size_t pos)
{
    while (pos < size) {
        const void* ff = std::memchr(data + pos, 0xFF, size - pos);
        if (!ff) return size;
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - data);
        if (pos + 1 >= size) return size;
        const std::uint8_t next = data[pos + 1];
        if (next >= 0x80 && !vesk::jpeg::IsRestart(next)) return pos;
        pos += 2;
    }
    return size;
}

class CWalk {
public:
    explicit CWalk(vesk::CJpegLsHeader& header) : header_(header) {}

    bool Frame(const std::uint8_t* body, std::size_t n)
    {
        if (frame_ || n < 6) return false;
        header_.precision = body[0];
        header_.rows = static_cast<int>(vesk::jpeg::ReadU16(body + 1));
        header_.columns = static_cast<int>(vesk::jpeg::ReadU16(body + 3));
        header_.components = body[5];
        const std::size_t count = body[5];
        if (header_.precision < 2 || header_.precision > 16 || header_.rows == 0 || header_.columns == 0 ||
            count == 0 || n != 6 + 3 * count)
            return false;
        for (std::size_t c = 0; c < count; ++c) {
            ids_[c] = body[6 + 3 * c];
            if (body[7 + 3 * c] != 0x11) return false;  // subsampled
        }
        frame_ = true;
        return true;
    }

    bool Scan(const std::uint8_t* body, std::size_t n)
    {
        if (!frame_ || n < 1) return false;
        const std::size_t count = body[0];
        if (count == 0 || n != 4 + 2 * count) return false;
        const int near = body[1 + 2 * count];
        const int interleave = body[2 + 2 * count];
        if (scans_ == 0) {
            header_.interleave = interleave;
            near_ = near;
        } else if (interleave != header_.interleave || near != near_) {
            return false;
        }
        const std::size_t components = static_cast<std::size_t>(header_.components);
        if (interleave > 2 || (interleave == 0 ? count != 1 : count != components || components == 1) ||
            scans_ >= Scans())
            return false;
        const std::size_t first = interleave == 0 ? scans_ : 0;
        for (std::size_t k = 0; k < count; ++k)
            if (body[1 + 2 * k] != ids_[first + k]) return false;
        ++scans_;
        return true;
    }

    bool Complete() const { return frame_ && scans_ == Scans(); }

private:
    std::size_t Scans() const { return header_.interleave == 0 ? static_cast<std::size_t>(header_.components) : 1; }

    vesk::CJpegLsHeader& header_;
    bool frame_ = false;
    std::array<std::uint8_t, 255> ids_{};
    std::size_t scans_ = 0;
    int near_ = 0;
};

}  // namespace

bool vesk::ReadJpegLsHeader(const std::uint8_t* data, std::size_t size, vesk::CJpegLsHeader& header)
{
    using namespace vesk::jpeg;
    header = vesk::CJpegLsHeader();
    if (!StartsImage(data, size)) return false;
    CWalk walk(header);
    std::size_t pos = 2;
    for (;;) {
        // The end-of-image marker has no length: looked for past the fill
        // bytes before the next segment is read.
        std::size_t at = pos;
        while (at < size && data[at] == 0xFF) ++at;
        if (at > pos && at < size && data[at] == kEoi) {
            header.size = at + 1;
            return walk.Complete();
        }
        Segment segment;
        if (!NextSegment(data, size, pos, segment)) return false;
        const std::uint8_t* body = segment.body;
        const std::size_t n = segment.bytes;
        if (segment.marker == kSof55) {
            if (!walk.Frame(body, n)) return false;
        } else if (segment.marker == kSos) {
            if (!walk.Scan(body, n)) return false;
            pos = SkipScanData(data, size, pos);
        } else if (segment.marker == kLse) {
            if (n != kPresetCodingBytes || body[0] != kPresetCodingParameters) return false;
        } else if (segment.marker == kDri) {
            if (n < 2 || n > 4) return false;
        } else if (!IsPassedOver(segment.marker)) {
            return false;
        }
    }
}
