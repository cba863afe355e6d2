#include "dicom/value_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

CValueFile::~CValueFile()
{
    ::close(fd_);
}

std::shared_ptr<const CValueFile> CValueFile::Share(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    return std::make_shared<const CValueFile>(copy);
}

std::size_t CValueFile::ReadAt(void* dst, std::size_t n, std::int64_t offset) const
{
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
