#include "vesk/image/frame_starts.h"

#include <algorithm>

namespace {

template <std::size_t N>
bool StartsWith(const std::uint8_t* first, std::size_t size, const std::uint8_t (&marker)[N])
{
    return size >= N && std::equal(marker, marker + N, first);
}

constexpr std::uint8_t kStartOfImage[] = {0xFF, 0xD8};
constexpr std::uint8_t kStartOfCodestream[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr std::uint8_t kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
constexpr std::uint8_t kJpegXlCodestream[] = {0xFF, 0x0A};
constexpr std::uint8_t kJpegXlContainer[] = {0x00, 0x00, 0x00, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};

}  // namespace

bool vesk::OpensJpegFrame(const std::uint8_t* first, std::size_t size)
{
    return StartsWith(first, size, kStartOfImage);
}

bool vesk::OpensJpeg2000Frame(const std::uint8_t* first, std::size_t size)
{
    return StartsWith(first, size, kStartOfCodestream) || StartsWith(first, size, kJp2Signature);
}

bool vesk::OpensJpegXlFrame(const std::uint8_t* first, std::size_t size)
{
    return StartsWith(first, size, kJpegXlCodestream) || StartsWith(first, size, kJpegXlContainer);
}
