#include "dicom/tag.h"

namespace {

// Indexed by VR code; 26 (Unrecognized) has no text of its own.
constexpr char kVRTexts[26][3] = {
    "UN", "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
    "OB", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "US", "UT",
};

}  // namespace

std::int32_t VRFromText(const char* vr)
{
    for (std::int32_t code = 0; code < 26; ++code) {
        if (vr[0] == kVRTexts[code][0] && vr[1] == kVRTexts[code][1]) return code;
    }
    return Unrecognized;
}

std::string VRToText(int code)
{
    return code >= 1 && code <= 25 ? kVRTexts[code] : "UN";
}

bool HasLongLength(std::int32_t vr)
{
    return vr == UN || vr == OB || vr == OW || vr == SQ || vr == UT;
}

void CTag::Reset()
{
    *this = CTag();
}

void CTag::SetValue(const void* bytes, int n)
{
    SetValue(CopyValueBytes(bytes, n), n);
}

void CTag::SetValue(ByteBuffer&& bytes, int n)
{
    value_ = std::move(bytes);
    length_ = n;
}

const std::uint8_t* CTag::GetValue() const
{
    static const std::uint8_t placeholder = 0;
    return value_.empty() ? &placeholder : value_.data();
}
