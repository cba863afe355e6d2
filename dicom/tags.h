// The tags the library and its programs look for by number.
#pragma once

#include <cstdint>

namespace vesk::tags {

struct Tag {
    std::uint16_t group;
    std::uint16_t element;
};

// The file meta group, always in explicit VR little endian.
inline constexpr std::uint16_t kMetaGroup = 0x0002;
inline constexpr Tag kTransferSyntax{0x0002, 0x0010};

// Items and the delimiters that close items and sequences.
inline constexpr std::uint16_t kItemGroup = 0xFFFE;
inline constexpr Tag kItem{0xFFFE, 0xE000};
inline constexpr Tag kItemDelimiter{0xFFFE, 0xE00D};
inline constexpr Tag kSequenceDelimiter{0xFFFE, 0xE0DD};

// The image.
inline constexpr Tag kSamplesPerPixel{0x0028, 0x0002};
inline constexpr Tag kPhotometricInterpretation{0x0028, 0x0004};
inline constexpr Tag kPlanarConfiguration{0x0028, 0x0006};
inline constexpr Tag kRows{0x0028, 0x0010};
inline constexpr Tag kColumns{0x0028, 0x0011};
inline constexpr Tag kBitsAllocated{0x0028, 0x0100};
inline constexpr Tag kBitsStored{0x0028, 0x0101};
inline constexpr Tag kPixelRepresentation{0x0028, 0x0103};
inline constexpr Tag kWindowCenter{0x0028, 0x1050};
inline constexpr Tag kWindowWidth{0x0028, 0x1051};
inline constexpr Tag kWindowExplanation{0x0028, 0x1055};
inline constexpr Tag kModality{0x0008, 0x0060};
inline constexpr Tag kRescaleIntercept{0x0028, 0x1052};
inline constexpr Tag kRescaleSlope{0x0028, 0x1053};
inline constexpr Tag kNumberOfFrames{0x0028, 0x0008};
inline constexpr Tag kExtendedOffsetTable{0x7FE0, 0x0001};
inline constexpr Tag kPixelData{0x7FE0, 0x0010};

}  // namespace vesk::tags
