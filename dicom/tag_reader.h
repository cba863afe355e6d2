// The abstract source of raw records that the tree builder pulls from, and
// the one header and value decoder that every concrete reader shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk/dicom/result.h"
#include "vesk/dicom/tag.h"
#include "vesk/dicom/transfer_syntax.h"

namespace vesk {

// Where a reader's bytes come from: a file stream or a value buffer.
class CByteSource {
public:
    virtual ~CByteSource() = default;
    // Reads up to n bytes; returns how many arrived.
    virtual std::size_t Read(void* dst, std::size_t n) = 0;
    // Bytes that can still arrive, or -1 when the source cannot tell. A value
    // is read in steps from an allocation this size bounds, so a declared
    // length never allocates more than the source delivers.
    virtual std::int64_t Remaining() const = 0;
    // Gives the record its next `length` value bytes without reading them
    // into a buffer of its own (pointing at bytes that stay in memory, or
    // leaving them in the file) and moves past them; false when the value has
    // to be read.
    virtual bool PlaceValue(CTag& record, std::int64_t length) = 0;
};

}  // namespace vesk

class CTagReader {
public:
    virtual VRCode VRFromText(const char* vr);
    virtual ~CTagReader() = default;
    // Stores &current_tag through `tag`, then refills it with the next record.
    virtual CResult ReadNextTag(CTag** tag) = 0;

    // How the next element outside group 0002 is read: in the data set's
    // encoding, or in implicit VR little endian inside the content of a UN
    // element of undefined length, whatever the data set's encoding.
    vesk::Encoding GetEncoding() const { return implicit_content_.empty() ? encoding_ : vesk::kImplicitLittle; }
    bool IsExplicitVR() const { return GetEncoding().explicit_vr; }

protected:
    explicit CTagReader(vesk::Encoding encoding = vesk::kExplicitLittle) : encoding_(encoding) {}

    // The data set's encoding, from its next element on, or, inside the
    // implicit content of a UN element, from the end of that content.
    vesk::Encoding GetDataSetEncoding() const { return encoding_; }
    void SetDataSetEncoding(vesk::Encoding encoding) { encoding_ = encoding; }
    // A new data set in `encoding`, outside any content.
    void StartDataSet(vesk::Encoding encoding)
    {
        encoding_ = encoding;
        implicit_content_.clear();
    }

    // Decodes the rest of an explicit-VR header whose numbers are in `order`;
    // reads the 32-bit length of the long form from `stream`. Fails with code
    // 4 and no message when the stream ends inside the header.
    CResult ReadExplicitHeader(std::uint16_t group, std::uint16_t element, const std::uint8_t* rest,
                               vesk::CByteSource& stream, std::int64_t& offset, VRCode& vr, std::int64_t& length,
                               vesk::ByteOrder order = vesk::ByteOrder::Little);
    CResult ReadImplicitHeader(std::uint16_t group, std::uint16_t element, const std::uint8_t* rest, VRCode& vr,
                               std::int64_t& length, vesk::ByteOrder order = vesk::ByteOrder::Little);
    // Reads one element, item or delimiter record from `stream` into
    // current_tag: Element, Broken when the value ends early, or NoTag when
    // the data ends before a complete header. Always a success.
    CResult ReadElement(vesk::CByteSource& stream, std::int64_t& offset);

    CTag current_tag;

private:
    // A container of undefined length inside the content of a UN element of
    // undefined length, as the tree builder reads it: a sequence (the UN
    // element itself among them) ends at its sequence delimiter, an item at
    // its item delimiter, encapsulated fragments at either.
    enum class Container : std::uint8_t { Sequence, Item, Fragments };
    // Follows the containers that an element record opens or closes, so
    // that the reader knows when the implicit content of a UN element ends.
    void FollowContainers(const CTag& record);

    vesk::Encoding encoding_;
    // The containers open inside such content, innermost last; empty outside.
    std::vector<Container> implicit_content_;
};

namespace vesk {

// Numbers as stored: little endian, or in the given byte order.
inline std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t ReadU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// A 32-bit length as the format declares it: a byte count up to
// 0xFFFFFFFE, and 0xFFFFFFFF undefined (-1).
inline std::int64_t LengthFromU32(std::uint32_t length)
{
    return length == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(length);
}
inline std::uint16_t ReadU16(const std::uint8_t* p, ByteOrder order)
{
    return order == ByteOrder::Little ? ReadU16(p) : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t ReadU32(const std::uint8_t* p, ByteOrder order)
{
    if (order == ByteOrder::Little) return ReadU32(p);
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace vesk
