#include "vesk/dicom/buffer_tag_reader.h"

#include <algorithm>
#include <cstring>

CBufferTagReader::CBufferTagReader(const std::uint8_t* data, std::size_t size, vesk::Encoding encoding,
                                   std::int64_t base_offset, ValueMode mode)
    : CTagReader(encoding), data_(data), size_(size), mode_(mode), offset_(base_offset)
{
}

CBufferTagReader::CBufferTagReader(const CTagReader& outer, const std::uint8_t* content, const CTag& record)
    : CBufferTagReader(content, static_cast<std::size_t>(std::max<std::int64_t>(record.GetLength(), 0)),
                       outer.GetEncoding(), record.GetValueOffset(), kPointAtValues)
{
}

bool CBufferTagReader::PlaceValue(CTag& record, std::int64_t length)
{
    // A value cut short by the end of the buffer is read, so that its record
    // holds the bytes it reports as Broken.
    if (mode_ != kPointAtValues || length > Remaining()) return false;
    record.SetValueView(data_ + position_, length);
    position_ += static_cast<std::size_t>(length);
    return true;
}

std::size_t CBufferTagReader::Read(void* dst, std::size_t n)
{
    const std::size_t count = std::min(n, size_ - position_);
    if (count) std::memcpy(dst, data_ + position_, count);
    position_ += count;
    return count;
}

CResult CBufferTagReader::ReadNextTag(CTag** tag)
{
    *tag = &current_tag;
    current_tag.Reset();
    if (position_ >= size_) return CResult();
    CResult result = ReadElement(*this, offset_);
    // A header cut by the end of the buffer ends its records for good.
    if (current_tag.GetKind() == TagKind::NoTag) position_ = size_;
    return result;
}
