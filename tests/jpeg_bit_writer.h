// What the tests' JPEG frame writers share: marker segments, and the
// entropy-coded bits, a zero byte stuffed after each 0xFF and the last byte
// of a scan or restart interval filled with one bits.
#pragma once

#include <cstdint>
#include <vector>

namespace vesk::test {

class JpegBitWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    static std::uint8_t High(int v) { return static_cast<std::uint8_t>(v >> 8); }
    static std::uint8_t Low(int v) { return static_cast<std::uint8_t>(v); }

    // A new frame: its start-of-image marker.
    void Start()
    {
        out_ = {0xFF, 0xD8};
        pending_ = 0;
        pending_count_ = 0;
    }

    void Segment(std::uint8_t marker, const Bytes& body)
    {
        const int length = static_cast<int>(body.size()) + 2;
        out_.insert(out_.end(), {0xFF, marker, High(length), Low(length)});
        out_.insert(out_.end(), body.begin(), body.end());
    }

    void Put(unsigned bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            pending_ = pending_ << 1 | (bits >> i & 1);
            if (++pending_count_ == 8) {
                out_.push_back(static_cast<std::uint8_t>(pending_));
                if (out_.back() == 0xFF) out_.push_back(0x00);
                pending_ = 0;
                pending_count_ = 0;
            }
        }
    }

    // The extra bits of a value after its category's code: its low bits,
    // less one when negative; none for category 0.
    void PutExtra(int value, int category)
    {
        if (category > 0) Put(static_cast<unsigned>(value < 0 ? value + (1 << category) - 1 : value), category);
    }

    // The end of a scan or interval: its last byte filled.
    void Pad()
    {
        while (pending_count_ > 0) Put(1, 1);
    }

    // The end of an interval and restart marker `n` (modulo 8).
    void Restart(int n)
    {
        Pad();
        out_.insert(out_.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + n % 8)});
    }

    // The end of the frame: its end-of-image marker; the frame's bytes.
    Bytes End()
    {
        Pad();
        out_.insert(out_.end(), {0xFF, 0xD9});
        return out_;
    }

private:
    Bytes out_;
    unsigned pending_ = 0;
    int pending_count_ = 0;
};

}  // namespace vesk::test
