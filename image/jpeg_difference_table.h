// A wider look-up of a lossless scan's difference codes than the Huffman
// table's own: by the next 12 bits, the bits that the code there and its
// extra bits take, and the mask of the extra bits, so that a sample is
// decoded without a branch on its category.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vesk/image/jpeg_huffman.h"

namespace vesk::jpeg {

class DifferenceTable {
public:
    static constexpr int kBits = 12;
    // The most bits an entry's code and extra bits take (category 15 at most).
    static constexpr int kMostBits = kBits + 15;

    explicit DifferenceTable(const HuffmanTable& codes);

    // The entry of the code the next 64 bits begin.
    static std::size_t Index(std::uint64_t next) { return static_cast<std::size_t>(next >> (64 - kBits)); }
    // The bits of an entry's code and its extra bits together; 0 when the
    // code is longer than kBits, or is one of the difference 32768 or of no
    // difference, or there is no code: those are left to codes(). Apart
    // from the mask of the extra bits, so that the reader's shift waits
    // on one load alone.
    int Bits(std::size_t index) const { return bits_[index]; }
    std::uint32_t ExtraMask(std::size_t index) const { return extra_masks_[index]; }
    const HuffmanTable& codes() const { return codes_; }

private:
    const HuffmanTable& codes_;
    std::array<std::uint8_t, 1 << kBits> bits_{};
    std::array<std::uint16_t, 1 << kBits> extra_masks_{};
};

}  // namespace vesk::jpeg
