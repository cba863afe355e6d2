// Reads the records held in a value buffer: the content of a sequence or an
// item of defined length, in the encoding of the data set around it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dicom/tag_reader.h"

class CBufferTagReader : public CTagReader, private CByteSource {
public:
    // `data` must outlive the reader; `base_offset` is the file offset of its
    // first byte, so that records carry file offsets.
    CBufferTagReader(const std::uint8_t* data, std::size_t size, bool explicit_vr,
                     std::int64_t base_offset);

    CResult ReadNextTag(CTag** tag) override;
    // The bytes at a file offset that lies inside this buffer.
    const std::uint8_t* BytesAt(std::int64_t file_offset) const
    {
        return data_ + (file_offset - base_offset_);
    }
    bool IsExplicitVR() const override { return explicit_vr_ && !InImplicitContent(); }

private:
    std::size_t Read(void* dst, std::size_t n) override;
    std::int64_t Remaining() const override { return static_cast<std::int64_t>(size_ - position_); }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool explicit_vr_;
    std::int64_t base_offset_;
    std::int64_t offset_;
};
