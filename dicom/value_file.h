// The file a tree was read from, held open read-only for the values that the
// parse left in it; or, for a data set that the file holds deflated, the
// inflated bytes, which stand for the file from where the deflated data
// begins. Shared by the reader and the tree; the descriptor closes, or the
// memory goes, when the last holder lets go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vesk {

namespace detail {
class MappedBytes;
}

class CValueFile {
public:
    // Takes ownership of `fd`.
    explicit CValueFile(int fd);
    // Takes the bytes that stand for the file from offset `base` on.
    CValueFile(detail::MappedBytes&& bytes, std::int64_t base);
    ~CValueFile();
    CValueFile(const CValueFile&) = delete;
    CValueFile& operator=(const CValueFile&) = delete;

    // A second descriptor of the same open file, so that the file read stays
    // the one that was parsed even if its name is given to another later.
    static std::shared_ptr<const CValueFile> Share(int fd);

    // Reads up to n bytes at `offset` without moving any file position;
    // fewer arrive only where the file now ends.
    std::size_t ReadAt(void* dst, std::size_t n, std::int64_t offset) const;

    // For bytes held in memory: where they begin, and how many there are
    // (none for a file).
    const std::uint8_t* MemoryBytes() const;
    std::size_t MemorySize() const;

private:
    int fd_ = -1;
    std::unique_ptr<detail::MappedBytes> memory_;
    std::int64_t base_ = 0;
};

}  // namespace vesk
