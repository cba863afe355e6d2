// The marker codes (the byte after 0xFF) of the JPEG frames that are read
// here rather than by a codec library: JPEG lossless and 12-bit DCT, and
// JPEG-LS before it goes to CharLS.
#pragma once

#include <cstdint>

namespace vesk::jpeg {

inline constexpr std::uint8_t kSof0 = 0xC0;  // baseline DCT
inline constexpr std::uint8_t kSof1 = 0xC1;  // extended DCT, Huffman-coded
inline constexpr std::uint8_t kSof2 = 0xC2;  // progressive DCT, Huffman-coded
inline constexpr std::uint8_t kSof3 = 0xC3;  // lossless, Huffman-coded
inline constexpr std::uint8_t kDht = 0xC4;
inline constexpr std::uint8_t kSoi = 0xD8;
inline constexpr std::uint8_t kEoi = 0xD9;
inline constexpr std::uint8_t kSos = 0xDA;
inline constexpr std::uint8_t kDqt = 0xDB;
inline constexpr std::uint8_t kDri = 0xDD;
inline constexpr std::uint8_t kApp0 = 0xE0;   // JFIF
inline constexpr std::uint8_t kApp14 = 0xEE;  // Adobe
inline constexpr std::uint8_t kSof55 = 0xF7;  // JPEG-LS
inline constexpr std::uint8_t kLse = 0xF8;    // JPEG-LS preset parameters
inline constexpr std::uint8_t kCom = 0xFE;

inline bool IsRestart(std::uint8_t marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

inline bool IsApplication(std::uint8_t marker)
{
    return marker >= 0xE0 && marker <= 0xEF;
}

}  // namespace vesk::jpeg
