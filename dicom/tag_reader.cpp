#include "vesk/dicom/tag_reader.h"

#include <algorithm>

#include "vesk/dicom/dictionary.h"

namespace {

using vesk::ByteOrder;

// A value whose source cannot tell its size is read from this much on,
// doubling while the bytes keep coming.
constexpr std::size_t kFirstStep = 64 * 1024;

// Reads up to `length` bytes into `value`: at once when the source tells how
// many it still has, else in steps that grow only while it keeps delivering.
// Returns how many arrived.
std::size_t ReadValueBytes(vesk::CByteSource& stream, std::size_t length, vesk::ByteBuffer& value)
{
    const std::int64_t remaining = stream.Remaining();
    const bool known = remaining >= 0;
    std::size_t step =
        known ? static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(length), remaining))
              : std::min(length, kFirstStep);
    std::size_t got = 0;
    for (;;) {
        value.reserve(step + 1);  // room for the zero a tree node puts after it
        value.resize(step);
        got += stream.Read(value.data() + got, step - got);
        if (known || got < step || step == length) break;
        step = std::min(length, 2 * step);
    }
    value.resize(got);
    return got;
}

}  // namespace

VRCode CTagReader::VRFromText(const char* vr)
{
    return ::VRFromText(vr);
}

CResult CTagReader::ReadExplicitHeader(std::uint16_t group, std::uint16_t element, const std::uint8_t* rest,
                                       vesk::CByteSource& stream, std::int64_t& offset, VRCode& vr,
                                       std::int64_t& length, ByteOrder order)
{
    CResult result;
    if (vesk::IsItemOrDelimiter(group, element)) {
        length = vesk::LengthFromU32(vesk::ReadU32(rest, order));
        vr = VRCode::UN;
        return result;
    }
    vr = VRFromText(reinterpret_cast<const char*>(rest));
    if (vesk::HasLongLength(vr) ||
        (vr == VRCode::Unrecognized && vesk::HasLaterLongLength(reinterpret_cast<const char*>(rest)))) {
        std::uint8_t bytes[4];
        if (stream.Read(bytes, 4) < 4) {
            result.SetCode(CResult::kFailure);
            return result;
        }
        offset += 4;
        length = vesk::LengthFromU32(vesk::ReadU32(bytes, order));
        return result;
    }
    const std::uint16_t short_length = vesk::ReadU16(rest + 2, order);
    length = short_length == 0xFFFF ? -1 : short_length;
    return result;
}

CResult CTagReader::ReadImplicitHeader(std::uint16_t group, std::uint16_t element, const std::uint8_t* rest, VRCode& vr,
                                       std::int64_t& length, ByteOrder order)
{
    length = vesk::LengthFromU32(vesk::ReadU32(rest, order));
    // The name the dictionary also knows is of no use here; asking for the VR
    // alone spares a string per element.
    vr = GetDictionary().LookupVR(group, element);
    return CResult();
}

CResult CTagReader::ReadElement(vesk::CByteSource& stream, std::int64_t& offset)
{
    CResult result;
    current_tag.SetKind(TagKind::Element);
    current_tag.SetHeaderOffset(offset);

    std::uint8_t header[8];
    if (stream.Read(header, 8) < 8) {
        current_tag.SetKind(TagKind::NoTag);
        return result;
    }
    // A header whose group reads 0002 little endian is a file meta element,
    // always explicit VR little endian, whatever the data set's encoding.
    const vesk::Encoding encoding =
        vesk::ReadU16(header) == vesk::tags::kMetaGroup ? vesk::kExplicitLittle : GetEncoding();
    const ByteOrder order = encoding.order;
    const std::uint16_t group = vesk::ReadU16(header, order);
    const std::uint16_t element = vesk::ReadU16(header + 2, order);
    current_tag.SetGroup(group);
    current_tag.SetElement(element);
    current_tag.SetByteOrder(order);
    offset += 8;

    VRCode vr = VRCode::UN;
    std::int64_t length = 0;
    if (encoding.explicit_vr) {
        result = ReadExplicitHeader(group, element, header + 4, stream, offset, vr, length, order);
    } else {
        result = ReadImplicitHeader(group, element, header + 4, vr, length, order);
    }
    if (result.IsError()) {
        // The data ends inside a header: the end of the data, not a failure.
        current_tag.SetKind(TagKind::NoTag);
        result.SetCode(CResult::kSuccess);
        return result;
    }
    current_tag.SetVR(vr);
    if (vr == VRCode::Unrecognized && encoding.explicit_vr)
        current_tag.SetLaterVR(vesk::LaterVRFromText(reinterpret_cast<const char*>(header + 4)));
    current_tag.SetValueOffset(offset);

    if (length < 0) {
        current_tag.SetValue(nullptr, length);
    } else if (stream.PlaceValue(current_tag, length)) {
        offset += length;
    } else {
        vesk::ByteBuffer value = current_tag.TakeValue();
        const std::size_t got = ReadValueBytes(stream, static_cast<std::size_t>(length), value);
        offset += static_cast<std::int64_t>(got);
        current_tag.SetValue(std::move(value), static_cast<std::int64_t>(got));
        if (got < static_cast<std::size_t>(length)) {
            current_tag.SetDeclaredLength(length);
            current_tag.SetKind(TagKind::Broken);
            return result;
        }
    }
    FollowContainers(current_tag);
    return result;
}

void CTagReader::FollowContainers(const CTag& record)
{
    using namespace vesk::tags;
    const bool undefined = record.GetLength() == -1;
    if (!implicit_content_.empty()) {
        const Container inner = implicit_content_.back();
        if (inner == Container::Sequence) {
            // A sequence holds items; anything else ends the tree builder's
            // reading of it with a failure.
            if (record.Is(kSequenceDelimiter)) {
                implicit_content_.pop_back();
            } else if (record.Is(kItem) && undefined) {
                implicit_content_.push_back(Container::Item);
            }
            return;
        }
        if (record.Is(kItemDelimiter) || (inner == Container::Fragments && record.Is(kSequenceDelimiter))) {
            implicit_content_.pop_back();
            return;
        }
    }
    if (!undefined || vesk::IsItemOrDelimiter(record.GetGroup(), record.GetElement())) return;
    const VRCode vr = record.GetVR();
    if (vr == VRCode::UN) {
        implicit_content_.push_back(Container::Sequence);
    } else if (!implicit_content_.empty() && vr == VRCode::SQ) {
        implicit_content_.push_back(Container::Sequence);
    } else if (!implicit_content_.empty() && (vr == VRCode::OB || vr == VRCode::OW)) {
        implicit_content_.push_back(Container::Fragments);
    }
}
