#include "vesk/dicom/value_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "vesk/dicom/detail/mapped_bytes.h"

vesk::CValueFile::CValueFile(int fd) : fd_(fd)
{
}

vesk::CValueFile::CValueFile(vesk::detail::MappedBytes&& bytes, std::int64_t base)
    : memory_(std::make_unique<vesk::detail::MappedBytes>(std::move(bytes))), base_(base)
{
}

vesk::CValueFile::~CValueFile()
{
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<const vesk::CValueFile> vesk::CValueFile::Share(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    return std::make_shared<const vesk::CValueFile>(copy);
}

const std::uint8_t* vesk::CValueFile::MemoryBytes() const
{
    return memory_ ? memory_->data() : nullptr;
}

std::size_t vesk::CValueFile::MemorySize() const
{
    return memory_ ? memory_->size() : 0;
}

std::size_t vesk::CValueFile::ReadAt(void* dst, std::size_t n, std::int64_t offset) const
{
    if (memory_) {
        const std::int64_t at = offset - base_;
        const auto size = static_cast<std::int64_t>(memory_->size());
        if (at < 0 || at >= size) return 0;
        const std::size_t count = std::min<std::size_t>(n, static_cast<std::size_t>(size - at));
        if (count) std::memcpy(dst, memory_->data() + at, count);
        return count;
    }
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
