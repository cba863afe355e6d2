// The file a tree was read from, held open read-only for the values that the
// parse left in it. Shared by the reader and the tree; the descriptor closes
// when the last holder lets go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CValueFile {
public:
    // Takes ownership of `fd`.
    explicit CValueFile(int fd) : fd_(fd) {}
    ~CValueFile();
    CValueFile(const CValueFile&) = delete;
    CValueFile& operator=(const CValueFile&) = delete;

    // A second descriptor of the same open file, so that the file read stays
    // the one that was parsed even if its name is given to another later.
    static std::shared_ptr<const CValueFile> Share(int fd);

    // Reads up to n bytes at `offset` without moving any file position;
    // fewer arrive only where the file now ends.
    std::size_t ReadAt(void* dst, std::size_t n, std::int64_t offset) const;

private:
    int fd_;
};
