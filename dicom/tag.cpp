#include "dicom/tag.h"

#include <cstring>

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
    // The buffer of a short value stays for the next record, so that reading
    // one value after another allocates nothing.
    ByteBuffer reused = std::move(value_);
    *this = CTag();
    if (reused.capacity() <= kReusedCapacity) {
        reused.resize(0);
        value_ = std::move(reused);
    }
}

void CTag::SetValue(const void* bytes, int n)
{
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    ByteBuffer value = std::move(value_);
    value.reserve(count + 1);  // room for the zero a tree node puts after it
    value.resize(count);
    if (bytes && count) std::memcpy(value.data(), bytes, count);
    SetValue(std::move(value), n);
}

void CTag::SetValue(ByteBuffer&& bytes, int n)
{
    value_ = std::move(bytes);
    view_ = nullptr;
    file_.reset();
    length_ = n;
}

void CTag::SetValueView(const std::uint8_t* bytes, int n)
{
    value_.resize(0);
    file_.reset();
    view_ = bytes;
    length_ = n;
}

void CTag::SetValueInFile(std::shared_ptr<const CValueFile> file, int n)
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
