// The entropy-coded bits of a JPEG scan: stuffed zero bytes dropped,
// stopping at a marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vesk/image/jpeg_segments.h"

namespace vesk::jpeg {

// Past the data it reads zero bits and its count of bits at hand goes below
// zero: a scan that runs out shows as overrun once a line or row of blocks,
// not as a check in each read.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {}

    // At least 56 bits at hand, unless the data stops first. Always inlined,
    // cold paths too, as a call would keep the reader out of registers.
    [[gnu::always_inline]] void Refill()
    {
        // Eight bytes without 0xFF need no stuffing or marker check: they go
        // in as one word at the count, which takes the whole bytes of them
        // that fit.
        if (size_ - pos_ >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, data_ + pos_, 8);
            word = ToBigEndian(word);
            const std::uint64_t inverse = ~word;
            if (__builtin_expect(((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) == 0, 1)) {
                buffer_ |= word >> bits_;
                pos_ += static_cast<std::size_t>(63 - bits_) >> 3;
                bits_ |= 56;
                return;
            }
        }
        const Refilled refilled = RefillBytes(data_, size_, {buffer_, bits_, stopped_, pos_});
        pos_ = refilled.pos;
        buffer_ = refilled.buffer;
        bits_ = refilled.bits;
        stopped_ = refilled.stopped;
    }

    int Bits() const { return bits_; }
    std::uint32_t Peek16() const { return static_cast<std::uint32_t>(buffer_ >> 48); }
    // The next 64 bits, of which Bits() count.
    std::uint64_t Peek64() const { return buffer_; }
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
    static std::uint64_t ToBigEndian(std::uint64_t word)
    {
        return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? word : __builtin_bswap64(word);
    }

    // The position last: beside the buffer, the compiler would pass the two
    // through a vector register, in the loops too.
    struct Refilled {
        std::uint64_t buffer;
        int bits;
        bool stopped;
        std::size_t pos;
    };

    // A byte at a time near a 0xFF: a stuffed one taken, a marker stopping.
    // Out of line, and given and giving the reader's fields rather than the
    // reader, whose address would keep the loops that read from holding it
    // in registers.
    [[gnu::noinline]] static Refilled RefillBytes(const std::uint8_t* data, std::size_t size, Refilled r)
    {
        if (r.stopped) return r;
        while (r.bits < 56) {
            if (r.pos >= size) {
                r.stopped = true;
                break;
            }
            const std::uint8_t byte = data[r.pos];
            if (byte == 0xFF) {
                if (r.pos + 1 >= size || data[r.pos + 1] != 0x00) {
                    r.stopped = true;
                    break;
                }
                ++r.pos;
            }
            ++r.pos;
            r.buffer |= static_cast<std::uint64_t>(byte) << (56 - r.bits);
            r.bits += 8;
        }
        return r;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_;
    // The next bits, from the most significant on. Past the count, the
    // bytes after them as they stand, none a 0xFF (the rest of a word), then
    // zeros: what a refill puts in at the count meets the same bits or zeros.
    std::uint64_t buffer_ = 0;
    int bits_ = 0;
    bool stopped_ = false;
};

}  // namespace vesk::jpeg
