// Bytes in an anonymous memory mapping that grows in place or moves without
// copying (mremap), so that a buffer filled as data arrives costs the memory
// of what it holds, never twice that while it grows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::detail {

class MappedBytes {
public:
    MappedBytes() = default;
    ~MappedBytes();
    MappedBytes(MappedBytes&& other) noexcept;
    MappedBytes& operator=(MappedBytes&& other) noexcept;
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Bytes that can be written after the first size() without Reserve.
    std::size_t room() const { return capacity_ - size_; }
    // Makes room for at least `more` bytes after the first size(); false when
    // the memory cannot be had. Untouched room costs address space only.
    bool Reserve(std::size_t more);
    // The next n bytes of the room now hold data.
    void Commit(std::size_t n) { size_ += n; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace vesk::detail
