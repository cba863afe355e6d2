#include "vesk/dicom/detail/mapped_bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <utility>

namespace vesk::detail {

namespace {

constexpr std::size_t kFirstMapping = 1 << 20;

}  // namespace

MappedBytes::~MappedBytes()
{
    if (data_) ::munmap(data_, capacity_);
}

MappedBytes::MappedBytes(MappedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept
{
    if (this != &other) {
        if (data_) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

bool MappedBytes::Reserve(std::size_t more)
{
    if (room() >= more) return true;
    if (more > SIZE_MAX / 2 - size_) return false;
    const std::size_t wanted = std::max({kFirstMapping, 2 * capacity_, size_ + more});
    void* moved = data_ ? ::mremap(data_, capacity_, wanted, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(moved);
    capacity_ = wanted;
    return true;
}

}  // namespace vesk::detail
