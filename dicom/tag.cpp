#include "vesk/dicom/tag.h"

#include <cstring>
#include <iterator>

namespace {

// Indexed by VR code; 26 (Unrecognized) has no text of its own.
constexpr char kVRTexts[26][3] = {
    "UN", "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
    "OB", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "US", "UT",
};

// Every VR text is two upper-case letters: a table over those pairs gives
// the code of each at once, Unrecognized for the other pairs.
struct VRTable {
    VRCode codes[26][26];
    constexpr VRTable() : codes()
    {
        for (auto& row : codes) {
            for (auto& code : row) code = VRCode::Unrecognized;
        }
        for (int code = 0; code < 26; ++code)
            codes[kVRTexts[code][0] - 'A'][kVRTexts[code][1] - 'A'] = static_cast<VRCode>(code);
    }
};
constexpr VRTable kVRTable;

}  // namespace

VRCode VRFromText(const char* vr)
{
    const unsigned first = static_cast<unsigned char>(vr[0]) - 'A';
    const unsigned second = static_cast<unsigned char>(vr[1]) - 'A';
    if (first >= 26 || second >= 26) return VRCode::Unrecognized;
    return kVRTable.codes[first][second];
}

const char* vesk::VRToChars(VRCode code)
{
    const auto index = static_cast<std::int32_t>(code);
    return index >= 1 && index <= 25 ? kVRTexts[index] : kVRTexts[0];
}

std::string VRToText(VRCode code)
{
    return vesk::VRToChars(code);
}

bool vesk::HasLongLength(VRCode vr)
{
    return vr == VRCode::UN || vr == VRCode::OB || vr == VRCode::OW || vr == VRCode::SQ || vr == VRCode::UT;
}

namespace {

// Indexed by vesk::LaterVR.
constexpr char kLaterVRTexts[][3] = {"UN", "OD", "OF", "OL", "OV", "SV", "UC", "UR", "UV"};

}  // namespace

vesk::LaterVR vesk::LaterVRFromText(const char* vr)
{
    for (std::size_t i = 1; i < std::size(kLaterVRTexts); ++i) {
        if (vr[0] == kLaterVRTexts[i][0] && vr[1] == kLaterVRTexts[i][1]) return static_cast<LaterVR>(i);
    }
    return LaterVR::None;
}

const char* vesk::LaterVRToChars(LaterVR vr)
{
    const auto index = static_cast<std::size_t>(vr);
    return index < std::size(kLaterVRTexts) ? kLaterVRTexts[index] : kLaterVRTexts[0];
}

bool vesk::HasLaterLongLength(const char* vr)
{
    return LaterVRFromText(vr) != LaterVR::None;
}

void CTag::Reset()
{
    // The buffer of a short value stays for the next record, so that reading
    // one value after another allocates nothing.
    if (value_.capacity() > kReusedCapacity) value_ = vesk::ByteBuffer();
    value_.resize(0);
    view_ = nullptr;
    file_.reset();
    kind_ = TagKind::NoTag;
    group_ = 0;
    element_ = 0;
    vr_ = VRCode::UN;
    later_vr_ = vesk::LaterVR::None;
    order_ = vesk::ByteOrder::Little;
    length_ = 0;
    declared_length_ = 0;
    header_offset_ = 0;
    value_offset_ = 0;
}

void CTag::SetValue(const void* bytes, std::int64_t n)
{
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    vesk::ByteBuffer value = std::move(value_);
    value.reserve(count + 1);  // room for the zero a tree node puts after it
    value.resize(count);
    if (bytes && count) std::memcpy(value.data(), bytes, count);
    SetValue(std::move(value), n);
}

void CTag::SetValue(vesk::ByteBuffer&& bytes, std::int64_t n)
{
    value_ = std::move(bytes);
    view_ = nullptr;
    file_.reset();
    length_ = n;
}

void CTag::SetValueView(const std::uint8_t* bytes, std::int64_t n)
{
    value_.resize(0);
    file_.reset();
    view_ = bytes;
    length_ = n;
}

void CTag::SetValueInFile(std::shared_ptr<const vesk::CValueFile> file, std::int64_t n)
{
    value_.resize(0);
    view_ = nullptr;
    file_ = std::move(file);
    length_ = n;
}

const std::uint8_t* CTag::GetValue() const
{
    static const std::uint8_t placeholder = 0;
    if (view_) return view_;
    return value_.empty() ? &placeholder : value_.data();
}
