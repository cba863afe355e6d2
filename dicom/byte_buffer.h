// Value bytes as the library holds them: a byte array that keeps up to 16
// bytes inside itself, so that the many short values of a data set cost no
// heap block of their own, and that leaves new bytes uninitialised, since
// every byte is overwritten by the read that follows (zero-filling a large
// pixel value first would double its cost). Move-only: values are handed on,
// never copied by accident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

namespace vesk {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t n) { resize(n); }
    ByteBuffer(std::initializer_list<std::uint8_t> bytes)
    {
        resize(bytes.size());
        if (bytes.size()) std::memcpy(data(), bytes.begin(), bytes.size());
    }
    ByteBuffer(ByteBuffer&& other) noexcept { TakeFrom(other); }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept
    {
        if (this != &other) {
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { Release(); }

    std::uint8_t* data() { return heap_ ? heap_ : inline_; }
    const std::uint8_t* data() const { return heap_ ? heap_ : inline_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    std::uint8_t& operator[](std::size_t i) { return data()[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data()[i]; }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size_; }

    void reserve(std::size_t n)
    {
        if (n <= capacity_) return;
        auto* bigger = static_cast<std::uint8_t*>(::operator new(n));
        if (size_) std::memcpy(bigger, data(), size_);
        Release();
        heap_ = bigger;
        capacity_ = n;
    }
    // Growing leaves the new bytes uninitialised.
    void resize(std::size_t n)
    {
        if (n > capacity_) reserve(n > 2 * capacity_ ? n : 2 * capacity_);
        size_ = n;
    }
    void push_back(std::uint8_t byte)
    {
        resize(size_ + 1);
        data()[size_ - 1] = byte;
    }

private:
    static constexpr std::size_t kInline = 16;

    void Release() noexcept
    {
        ::operator delete(heap_);
        heap_ = nullptr;
        size_ = 0;
        capacity_ = kInline;
    }
    void TakeFrom(ByteBuffer& other) noexcept
    {
        size_ = other.size_;
        capacity_ = other.capacity_;
        heap_ = other.heap_;
        if (!heap_ && size_) std::memcpy(inline_, other.inline_, size_);
        other.heap_ = nullptr;
        other.size_ = 0;
        other.capacity_ = kInline;
    }

    std::uint8_t* heap_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = kInline;
    std::uint8_t inline_[kInline];
};

// A copy of the first max(length, 0) bytes at `data` (none when it is null),
// with room for the zero a tree node puts after its value, so that adding it
// never moves the bytes.
inline ByteBuffer CopyValueBytes(const void* data, std::int64_t length)
{
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    ByteBuffer bytes;
    bytes.reserve(n + 1);
    bytes.resize(n);
    if (data && n) std::memcpy(bytes.data(), data, n);
    return bytes;
}

}  // namespace vesk
