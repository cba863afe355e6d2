// Reads the records held in a value buffer: the content of a sequence or an
// item of defined length, in the encoding of the data set around it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk/dicom/tag_reader.h"

class CBufferTagReader : public CTagReader, private vesk::CByteSource {
public:
    // Whether records copy their values out of the buffer or point into it;
    // pointing needs a buffer that outlives everything made from the records.
    enum ValueMode { kCopyValues, kPointAtValues };

    // `data` must outlive the reader; `base_offset` is the file offset of its
    // first byte, so that records carry file offsets.
    CBufferTagReader(const std::uint8_t* data, std::size_t size, vesk::Encoding encoding, std::int64_t base_offset,
                     ValueMode mode = kCopyValues);
    // The records inside the value of `record` (a sequence or an item of
    // defined length that `outer` read), in `outer`'s encoding, from
    // `content`, that value's bytes, which must outlive this reader and every
    // record it gives; records point at their values there.
    CBufferTagReader(const CTagReader& outer, const std::uint8_t* content, const CTag& record);

    CResult ReadNextTag(CTag** tag) override;

private:
    std::size_t Read(void* dst, std::size_t n) override;
    std::int64_t Remaining() const override { return static_cast<std::int64_t>(size_ - position_); }
    bool PlaceValue(CTag& record, std::int64_t length) override;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    ValueMode mode_;
    std::int64_t offset_;
};
