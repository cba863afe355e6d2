// The entropy-coded bits of a JPEG scan: stuffed zero bytes dropped,
// stopping at a marker.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/jpeg_segments.h"

namespace vesk::jpeg {

// Past the data it reads zero bits and its count of bits at hand goes below
// zero: a scan that runs out shows as overrun once a line or row of blocks,
// not as a check in each read.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {}

    // At least 57 bits at hand, unless the data stops first.
    void Refill()
    {
        while (bits_ <= 56 && !stopped_) {
            if (size_ - pos_ >= 8) {
                std::uint64_t word = 0;
                for (std::size_t i = 0; i < 8; ++i) word = word << 8 | data_[pos_ + i];
                // Eight bytes without 0xFF need no stuffing or marker check.
                const std::uint64_t inverse = ~word;
                if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) == 0) {
                    const int bytes = (64 - bits_) / 8;
                    const std::uint64_t taken = bytes == 8 ? word : word >> (64 - 8 * bytes);
                    buffer_ |= taken << (64 - 8 * bytes - bits_);
                    bits_ += 8 * bytes;
                    pos_ += static_cast<std::size_t>(bytes);
                    continue;
                }
            }
            if (pos_ >= size_) {
                stopped_ = true;
                break;
            }
            const std::uint8_t byte = data_[pos_];
            if (byte == 0xFF) {
                if (pos_ + 1 >= size_ || data_[pos_ + 1] != 0x00) {
                    stopped_ = true;
                    break;
                }
                ++pos_;
            }
            ++pos_;
            buffer_ |= static_cast<std::uint64_t>(byte) << (56 - bits_);
            bits_ += 8;
        }
    }

    int Bits() const { return bits_; }
    std::uint32_t Peek16() const { return static_cast<std::uint32_t>(buffer_ >> 48); }
    void Skip(int count)
    {
        buffer_ <<= count;
        bits_ -= count;
    }
    // The next `count` bits, 1 to 16.
    std::uint32_t Take(int count)
    {
        const auto value = static_cast<std::uint32_t>(buffer_ >> (64 - count));
        Skip(count);
        return value;
    }
    bool Overran() const { return bits_ < 0; }

    // Steps over the restart marker that ends an interval, dropping the
    // interval's padding bits; false when the interval overran or no
    // restart marker follows.
    bool Restart()
    {
        if (Overran()) return false;
        pos_ = FindMarker(data_, size_, pos_);
        if (pos_ + 1 >= size_ || !IsRestart(data_[pos_ + 1])) return false;
        pos_ += 2;
        buffer_ = 0;
        bits_ = 0;
        stopped_ = false;
        return true;
    }

    std::size_t Position() const { return pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
    std::uint64_t buffer_ = 0;  // the next bits, from the most significant on
    int bits_ = 0;
    bool stopped_ = false;
};

}  // namespace vesk::jpeg
