// The raw record that a tag reader hands out, and the VR codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vesk/dicom/byte_buffer.h"
#include "vesk/dicom/tags.h"
#include "vesk/dicom/transfer_syntax.h"
#include "vesk/dicom/value_file.h"

namespace vesk::detail {
struct TagProbe;
}  // namespace vesk::detail

enum class TagKind : std::int32_t {
    Preamble = 0,
    Prefix = 1,
    Element = 2,
    Broken = 3,
    NoTag = 4,
};

enum class VRCode : std::int32_t {
    UN = 0,
    AE,
    AS,
    AT,
    CS,
    DA,
    DS,
    DT,
    FL,
    FD,
    IS,
    LO,
    LT,
    OB,
    OW,
    PN,
    SH,
    SL,
    SQ,
    SS,
    ST,
    TM,
    UI,
    UL,
    US,
    UT,
    Unrecognized = 26,
};

// Text to code: the two bytes at vr compared exactly; no match gives
// Unrecognized.
VRCode VRFromText(const char* vr);
// Code to text: codes 1 to 25 give their text, everything else "UN".
std::string VRToText(VRCode code);

namespace vesk {

// The same text as VRToText, as two characters and a NUL that live as long
// as the program.
const char* VRToChars(VRCode code);
// The item tag and the two delimitation tags, which carry no VR.
inline bool IsItemOrDelimiter(std::uint16_t group, std::uint16_t element)
{
    using namespace vesk::tags;
    return group == kItemGroup &&
           (element == kItem.element || element == kItemDelimiter.element || element == kSequenceDelimiter.element);
}
// Explicit-VR headers of these VRs carry a 32-bit length.
bool HasLongLength(VRCode vr);
// So do those of the VRs that the standard added later (OD, OF, OL, OV, SV,
// UC, UR, UV), which the table does not name: `vr` is the header's two VR
// bytes. Read with a 16-bit length, such an element would take its reserved
// bytes for its length and the rest of the data set would be misread.
bool HasLaterLongLength(const char* vr);

// Those later VRs by name. The VR codes stop at UT, so an element of one of
// them reads as Unrecognized; this names which it was, so that its value can
// be read as what it is.
enum class LaterVR : std::uint8_t { None, OD, OF, OL, OV, SV, UC, UR, UV };
// The two bytes at vr compared exactly; None for any other pair.
LaterVR LaterVRFromText(const char* vr);
// Two characters and a NUL; "UN" for None.
const char* LaterVRToChars(LaterVR vr);

}  // namespace vesk

class CTag {
public:
    CTag() = default;

    void Reset();

    // Copies max(n, 0) bytes and stores n as the length (-1: undefined).
    void SetValue(const void* bytes, std::int64_t n);
    // Takes bytes.size() bytes as they are; length is n, which for a
    // non-negative n must equal bytes.size().
    void SetValue(vesk::ByteBuffer&& bytes, std::int64_t n);
    // Value bytes that lie in memory the consumer of the record already holds
    // (the content of an enclosing value): pointed at, not copied.
    void SetValueView(const std::uint8_t* bytes, std::int64_t n);
    // A value of n bytes left in `file` at GetValueOffset(); the record holds
    // none of them.
    void SetValueInFile(std::shared_ptr<const vesk::CValueFile> file, std::int64_t n);
    bool IsView() const { return view_ != nullptr; }
    bool IsInFile() const { return file_ != nullptr; }
    const std::shared_ptr<const vesk::CValueFile>& GetValueFile() const { return file_; }
    // Hands the record's own value bytes over to a new owner (none for a view
    // or a value in the file); the record keeps its length.
    vesk::ByteBuffer TakeValue() { return std::move(value_); }

    void SetKind(TagKind kind) { kind_ = kind; }
    void SetGroup(std::uint16_t group) { group_ = group; }
    void SetElement(std::uint16_t element) { element_ = element; }
    void SetVR(VRCode vr) { vr_ = vr; }
    void SetLaterVR(vesk::LaterVR vr) { later_vr_ = vr; }
    void SetDeclaredLength(std::int64_t length) { declared_length_ = length; }
    void SetHeaderOffset(std::int64_t offset) { header_offset_ = offset; }
    void SetValueOffset(std::int64_t offset) { value_offset_ = offset; }
    // The byte order of the numbers in the record's header, and so of those
    // in its value.
    void SetByteOrder(vesk::ByteOrder order) { order_ = order; }

    TagKind GetKind() const { return kind_; }
    std::uint16_t GetGroup() const { return group_; }
    std::uint16_t GetElement() const { return element_; }
    VRCode GetVR() const { return vr_; }
    // Which later VR an Unrecognized one was; None otherwise.
    vesk::LaterVR GetLaterVR() const { return later_vr_; }
    std::int64_t GetLength() const { return length_; }
    std::int64_t GetDeclaredLength() const { return declared_length_; }
    std::int64_t GetValueOffset() const { return value_offset_; }
    vesk::ByteOrder GetByteOrder() const { return order_; }
    // Never null; only the first max(GetLength(), 0) bytes are meaningful,
    // and a value in the file has none here.
    const std::uint8_t* GetValue() const;

    bool Is(std::uint16_t group, std::uint16_t element) const { return group_ == group && element_ == element; }
    bool Is(vesk::tags::Tag tag) const { return Is(tag.group, tag.element); }

private:
    friend struct vesk::detail::TagProbe;

    // Value buffers up to this size are kept across Reset.
    static constexpr std::size_t kReusedCapacity = 64 * 1024;

    TagKind kind_ = TagKind::NoTag;
    std::uint16_t group_ = 0;
    std::uint16_t element_ = 0;
    VRCode vr_ = VRCode::UN;
    vesk::LaterVR later_vr_ = vesk::LaterVR::None;
    vesk::ByteOrder order_ = vesk::ByteOrder::Little;
    std::int64_t length_ = 0;
    std::int64_t declared_length_ = 0;
    vesk::ByteBuffer value_;
    const std::uint8_t* view_ = nullptr;
    std::shared_ptr<const vesk::CValueFile> file_;
    std::int64_t header_offset_ = 0;
    std::int64_t value_offset_ = 0;
};
