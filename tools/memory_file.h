// Bytes as a file that the library can open by path, held in memory (a
// memfd, opened as /proc/self/fd/N): nothing is written to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }
    // Cuts the file to `size` bytes, as a file shrinking under a reader.
    void Truncate(std::size_t size);

private:
    int fd_;
    std::string path_;
};
