#include "dicom/tag_reader.h"

#include <algorithm>

#include "dicom/dictionary.h"

std::int32_t CTagReader::VRFromText(const char* vr)
{
    return ::VRFromText(vr);
}

CResult CTagReader::ReadExplicitHeader(std::uint16_t group, std::uint16_t element,
                                       const std::uint8_t* rest, CByteSource& stream,
                                       std::int64_t& offset, std::int32_t& vr, std::int32_t& length)
{
    CResult result;
    if (IsItemOrDelimiter(group, element)) {
        length = static_cast<std::int32_t>(ReadU32(rest));
        vr = UN;
        return result;
    }
    vr = VRFromText(reinterpret_cast<const char*>(rest));
    if (HasLongLength(vr)) {
        std::uint8_t bytes[4];
        if (stream.Read(bytes, 4) < 4) {
            result.SetCode(CResult::kFailure);
            return result;
        }
        offset += 4;
        length = static_cast<std::int32_t>(ReadU32(bytes));
        return result;
    }
    const std::uint16_t short_length = ReadU16(rest + 2);
    length = short_length == 0xFFFF ? -1 : short_length;
    return result;
}

CResult CTagReader::ReadImplicitHeader(std::uint16_t group, std::uint16_t element,
                                       const std::uint8_t* rest, std::int32_t& vr,
                                       std::int32_t& length)
{
    length = static_cast<std::int32_t>(ReadU32(rest));
    // The name the dictionary also knows is of no use here; asking for the VR
    // alone spares a string per element.
    vr = GetDictionary().LookupVR(group, element);
    return CResult();
}

CResult CTagReader::ReadElement(CByteSource& stream, bool explicit_vr, std::int64_t& offset)
{
    CResult result;
    current_tag.SetKind(Element);
    current_tag.SetHeaderOffset(offset);

    std::uint8_t header[8];
    if (stream.Read(header, 8) < 8) {
        current_tag.SetKind(NoTag);
        return result;
    }
    const std::uint16_t group = ReadU16(header);
    const std::uint16_t element = ReadU16(header + 2);
    current_tag.SetGroup(group);
    current_tag.SetElement(element);
    offset += 8;

    std::int32_t vr = UN;
    std::int32_t length = 0;
    if (group == 0x0002 || explicit_vr) {
        result = ReadExplicitHeader(group, element, header + 4, stream, offset, vr, length);
    } else {
        result = ReadImplicitHeader(group, element, header + 4, vr, length);
    }
    if (result.IsError()) {
        // The data ends inside a header: the end of the data, not a failure.
        current_tag.SetKind(NoTag);
        result.SetCode(CResult::kSuccess);
        return result;
    }
    current_tag.SetVR(vr);
    current_tag.SetValueOffset(offset);

    if (length < 0) {
        current_tag.SetValue(nullptr, length);
        return result;
    }
    // Never allocate more than the source can still deliver, whatever the
    // header declares; the shortfall makes the record Broken below.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(length, std::max<std::int64_t>(stream.Remaining(), 0)));
    ByteBuffer value;
    value.reserve(wanted + 1);  // room for the terminator the tree adds
    value.resize(wanted);
    const std::size_t got = wanted ? stream.Read(value.data(), wanted) : 0;
    value.resize(got);
    offset += static_cast<std::int64_t>(got);
    current_tag.SetValue(std::move(value), static_cast<std::int32_t>(got));
    if (got < static_cast<std::size_t>(length)) {
        current_tag.SetDeclaredLength(length);
        current_tag.SetKind(Broken);
    }
    return result;
}
