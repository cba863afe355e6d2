#include "vesk/image/rle_decoder.h"

#include <algorithm>

#include "vesk/dicom/tag_reader.h"

namespace {

constexpr std::size_t kHeaderBytes = 64;
constexpr std::uint32_t kMaxSegments = 15;

// Unpacks one PackBits segment, data[begin, end), into `count` bytes written
// `stride` apart from `out`; false when it gives fewer bytes. What lies
// beyond the count (a segment's padding, a run too long) is left alone.
bool Unpack(const std::uint8_t* data, std::size_t begin, std::size_t end, std::size_t count, std::size_t stride,
            std::uint8_t* out)
{
    std::size_t at = begin;
    std::size_t done = 0;
    while (done < count) {
        if (at >= end) return false;
        const int n = static_cast<std::int8_t>(data[at++]);
        if (n >= 0) {
            // n + 1 bytes as they are.
            const std::size_t run = static_cast<std::size_t>(n) + 1;
            if (run > end - at) return false;
            const std::size_t used = std::min(run, count - done);
            for (std::size_t i = 0; i < used; ++i) out[(done + i) * stride] = data[at + i];
            at += run;
            done += used;
        } else if (n != -128) {
            // The next byte, 1 - n times.
            const std::size_t run = std::min(static_cast<std::size_t>(1 - n), count - done);
            if (at >= end) return false;
            const std::uint8_t byte = data[at++];
            for (std::size_t i = 0; i < run; ++i) out[(done + i) * stride] = byte;
            done += run;
        }
    }
    return true;
}

}  // namespace

CResult vesk::CRleDecoder::Decode(const std::uint8_t* data, std::size_t size, const vesk::CFrameLayout& layout,
                                  std::uint8_t* samples) const
{
    const std::size_t bytes_per_sample = static_cast<std::size_t>(layout.bits_allocated / 8);
    const std::size_t samples_per_pixel = static_cast<std::size_t>(layout.samples_per_pixel);
    const std::size_t segments = bytes_per_sample * samples_per_pixel;
    if (size < kHeaderBytes || layout.bits_allocated % 8 != 0 || segments == 0 || segments > kMaxSegments ||
        vesk::ReadU32(data) != segments)
        return vesk::UndecodableFrame();
    const std::size_t pixels = static_cast<std::size_t>(layout.columns) * static_cast<std::size_t>(layout.rows);
    const std::size_t stride = segments;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::size_t begin = vesk::ReadU32(data + 4 + 4 * s);
        const std::size_t end = s + 1 < segments ? vesk::ReadU32(data + 8 + 4 * s) : size;
        if (begin < kHeaderBytes || begin > end || end > size) return vesk::UndecodableFrame();
        // Segment s holds byte s % bytes_per_sample of sample s / bytes_per_sample,
        // counted from the most significant; samples are stored little endian.
        const std::size_t sample = s / bytes_per_sample;
        const std::size_t byte = bytes_per_sample - 1 - s % bytes_per_sample;
        if (!Unpack(data, begin, end, pixels, stride, samples + sample * bytes_per_sample + byte))
            return vesk::UndecodableFrame();
    }
    return CResult();
}
