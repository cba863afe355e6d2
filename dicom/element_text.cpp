#include "vesk/dicom/element_text.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vesk/dicom/dictionary.h"
#include "vesk/dicom/tag_reader.h"
#include "vesk/dicom/value_text.h"

namespace vesk {
namespace {

constexpr tags::Tag kSpecificCharacterSet{0x0008, 0x0005};

// What a value holds, by its VR.
enum class Form {
    Strings,     // backslash-separated strings in the default repertoire
    Texts,       // the same, decoded by the character set
    Single,      // one string in the default repertoire (UR)
    SingleText,  // one string decoded by the character set (ST, LT, UT)
    Names,       // PN
    Unsigned,    // binary numbers
    Signed,
    Float,
    Tags,   // AT: pairs of 16-bit numbers
    Bytes,  // OB, OW, UN and pixel data: shown by length
    Sequence,
};

struct Shape {
    Form form;
    std::size_t width = 0;  // bytes per number
};

Shape LaterShape(LaterVR vr)
{
    switch (vr) {
    case LaterVR::OD: return {Form::Float, 8};
    case LaterVR::OF: return {Form::Float, 4};
    case LaterVR::OL: return {Form::Unsigned, 4};
    case LaterVR::OV: return {Form::Unsigned, 8};
    case LaterVR::SV: return {Form::Signed, 8};
    case LaterVR::UV: return {Form::Unsigned, 8};
    case LaterVR::UC: return {Form::Texts};
    case LaterVR::UR: return {Form::Single};
    case LaterVR::None: break;
    }
    return {Form::Bytes};
}

bool IsPixelData(const CElement& e)
{
    return e.GetGroup() == 0x7FE0 && (e.GetElement() == 0x0008 || e.GetElement() == 0x0009 || e.GetElement() == 0x0010);
}

Shape ShapeOf(const CElement& e)
{
    if (IsPixelData(e) || e.GetLength() < 0) return {e.GetVR() == VRCode::SQ ? Form::Sequence : Form::Bytes};
    switch (e.GetVR()) {
    case VRCode::AE:
    case VRCode::AS:
    case VRCode::CS:
    case VRCode::DA:
    case VRCode::DS:
    case VRCode::DT:
    case VRCode::IS:
    case VRCode::TM:
    case VRCode::UI: return {Form::Strings};
    case VRCode::LO:
    case VRCode::SH: return {Form::Texts};
    case VRCode::LT:
    case VRCode::ST:
    case VRCode::UT: return {Form::SingleText};
    case VRCode::PN: return {Form::Names};
    case VRCode::US: return {Form::Unsigned, 2};
    case VRCode::UL: return {Form::Unsigned, 4};
    case VRCode::SS: return {Form::Signed, 2};
    case VRCode::SL: return {Form::Signed, 4};
    case VRCode::FL: return {Form::Float, 4};
    case VRCode::FD: return {Form::Float, 8};
    case VRCode::AT: return {Form::Tags, 4};
    case VRCode::SQ: return {Form::Sequence};
    case VRCode::Unrecognized: return LaterShape(e.GetLaterVR());
    default: return {Form::Bytes};
    }
}

bool IsString(Form form)
{
    return form == Form::Strings || form == Form::Texts || form == Form::Single || form == Form::SingleText ||
           form == Form::Names;
}

bool IsNumber(Form form)
{
    return form == Form::Unsigned || form == Form::Signed || form == Form::Float || form == Form::Tags;
}

TextKind KindOf(Form form)
{
    if (form == Form::Single || form == Form::SingleText) return TextKind::Single;
    return form == Form::Names ? TextKind::PersonName : TextKind::Values;
}

// The VRs whose leading blanks are padding as well.
bool PadsBothEnds(VRCode vr)
{
    return vr == VRCode::AE || vr == VRCode::AS || vr == VRCode::CS || vr == VRCode::DS || vr == VRCode::DT ||
           vr == VRCode::IS || vr == VRCode::TM;
}

std::string_view Trimmed(std::string_view value, bool both_ends)
{
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.remove_suffix(1);
    if (both_ends) {
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    }
    return value;
}

std::string_view StoredBytes(const CElement& e)
{
    if (e.GetLength() <= 0) return {};
    return {reinterpret_cast<const char*>(e.GetValue()), static_cast<std::size_t>(e.GetLength())};
}

// The string VRs' text, decoded into `scratch` where the set decodes it:
// values still joined by backslashes, padding kept.
std::string_view DecodedText(const CElement& e, Form form, const CCharacterSet& set, std::string& scratch)
{
    const std::string_view bytes = StoredBytes(e);
    const bool by_set = form == Form::Texts || form == Form::SingleText || form == Form::Names;
    scratch.clear();
    (by_set ? set : CCharacterSet()).Append(scratch, bytes, KindOf(form));
    return scratch;
}

// Calls f(value) for each value of decoded `text`, each without padding.
template <typename F>
void ForEachValue(std::string_view text, Form form, VRCode vr, F&& f)
{
    const bool both = PadsBothEnds(vr);
    if (KindOf(form) == TextKind::Single) {
        f(Trimmed(text, both));
        return;
    }
    for (;;) {
        const std::size_t end = text.find('\\');
        std::string_view value = Trimmed(text.substr(0, end), both);
        // Empty trailing component groups of a name are no part of it.
        if (form == Form::Names) {
            while (!value.empty() && value.back() == '=') value.remove_suffix(1);
        }
        if (!f(value) || end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

std::uint64_t ReadNumber(const std::uint8_t* p, std::size_t width, ByteOrder order)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t at = order == ByteOrder::Little ? width - 1 - i : i;
        bits = bits << 8 | p[at];
    }
    return bits;
}

std::int64_t SignExtended(std::uint64_t bits, std::size_t width)
{
    if (width == 8) return static_cast<std::int64_t>(bits);
    const std::uint64_t sign = std::uint64_t{1} << (width * 8 - 1);
    return static_cast<std::int64_t>((bits ^ sign) - sign);
}

double FloatOf(std::uint64_t bits, std::size_t width)
{
    if (width == 4) {
        const auto narrow = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &narrow, sizeof f);
        return f;
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::size_t NumberCount(const CElement& e, const Shape& shape)
{
    return e.GetLength() > 0 ? static_cast<std::size_t>(e.GetLength()) / shape.width : 0;
}

void AppendNumber(std::string& out, const std::uint8_t* p, const Shape& shape, ByteOrder order)
{
    char text[40];
    const std::uint64_t bits = ReadNumber(p, shape.width, order);
    std::to_chars_result r{text, std::errc()};
    switch (shape.form) {
    case Form::Unsigned: r = std::to_chars(text, text + sizeof text, bits); break;
    case Form::Signed: r = std::to_chars(text, text + sizeof text, SignExtended(bits, shape.width)); break;
    case Form::Float:
        if (shape.width == 4) {
            r = std::to_chars(text, text + sizeof text, static_cast<float>(FloatOf(bits, 4)));
        } else {
            r = std::to_chars(text, text + sizeof text, FloatOf(bits, 8));
        }
        break;
    case Form::Tags: {
        const auto group = static_cast<unsigned>(ReadNumber(p, 2, order));
        const auto element = static_cast<unsigned>(ReadNumber(p + 2, 2, order));
        r.ptr = text + std::snprintf(text, sizeof text, "(%04x,%04x)", group, element);
        break;
    }
    default: break;
    }
    out.append(text, r.ptr);
}

// Appends `value` with its control characters as their pictures; counts
// the characters in `characters` and stops at `limit`. False when cut.
bool AppendVisible(std::string& out, std::string_view value, std::size_t& characters, std::size_t limit)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool starts = (byte & 0xC0) != 0x80;
        if (starts && characters == limit) return false;
        if (starts) ++characters;
        if (byte < 0x20 || byte == 0x7F) {
            const unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
            out += static_cast<char>(0xE0 | picture >> 12);
            out += static_cast<char>(0x80 | (picture >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (picture & 0x3F));
        } else {
            out += c;
        }
    }
    return true;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

}  // namespace

CCharacterSet CharacterSetOf(const CElement& head, const CCharacterSet& inherited)
{
    const CElement* terms = head.SearchElement(kSpecificCharacterSet);
    if (!terms || terms->GetLength() < 0) return inherited;
    return CCharacterSet::FromValue(StoredBytes(*terms));
}

const char* TagName(std::uint16_t group, std::uint16_t element)
{
    if (const char* name = GetDictionary().FindName(group, element)) return name;
    if (element == 0x0000) return "Group Length";
    if (group % 2 == 1) return element >= 0x0010 && element <= 0x00FF ? "Private Creator" : "Private";
    return "Unknown Tag";
}

const char* VRLetters(const CElement& element)
{
    if (element.GetVR() == VRCode::Unrecognized && element.GetLaterVR() != LaterVR::None)
        return LaterVRToChars(element.GetLaterVR());
    return VRToChars(element.GetVR());
}

std::size_t ValueMultiplicity(const CElement& element, const CCharacterSet& set)
{
    const Shape shape = ShapeOf(element);
    if (IsNumber(shape.form)) return NumberCount(element, shape);
    if (!IsString(shape.form)) return 1;
    if (KindOf(shape.form) == TextKind::Single) return 1;
    std::string scratch;
    const std::string_view text = DecodedText(element, shape.form, set, scratch);
    if (Trimmed(text, true).empty()) return 0;
    std::size_t count = 1;
    for (const char c : text) count += c == '\\';
    return count;
}

std::vector<std::string> TextValues(const CElement& element, const CCharacterSet& set)
{
    std::vector<std::string> values;
    const Shape shape = ShapeOf(element);
    if (!IsString(shape.form)) return values;
    std::string scratch;
    const std::string_view text = DecodedText(element, shape.form, set, scratch);
    if (Trimmed(text, true).empty()) return values;
    ForEachValue(text, shape.form, element.GetVR(), [&values](std::string_view value) {
        values.emplace_back(value);
        return true;
    });
    return values;
}

std::vector<PersonName> PersonNames(const CElement& element, const CCharacterSet& set)
{
    std::vector<PersonName> names;
    if (ShapeOf(element).form != Form::Names) return names;
    for (const std::string& value : TextValues(element, set)) {
        PersonName name;
        std::string* groups[] = {&name.alphabetic, &name.ideographic, &name.phonetic};
        std::string_view rest = value;
        for (std::string* group : groups) {
            const std::size_t end = rest.find('=');
            group->assign(rest.substr(0, end));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::int64_t> IntegerValues(const CElement& element)
{
    std::vector<std::int64_t> numbers;
    const Shape shape = ShapeOf(element);
    if (element.GetVR() == VRCode::IS) {
        for (const std::string& value : TextValues(element, CCharacterSet()))
            numbers.push_back(std::strtoll(value.c_str(), nullptr, 10));
        return numbers;
    }
    if (shape.form != Form::Unsigned && shape.form != Form::Signed && shape.form != Form::Tags) return numbers;
    const std::size_t count = NumberCount(element, shape);
    const std::uint8_t* p = element.GetValue();
    numbers.reserve(count);
    for (std::size_t i = 0; i < count; ++i, p += shape.width) {
        const std::uint64_t bits = shape.form == Form::Tags ? ReadNumber(p, 2, element.GetByteOrder()) << 16 |
                                                                  ReadNumber(p + 2, 2, element.GetByteOrder())
                                                            : ReadNumber(p, shape.width, element.GetByteOrder());
        numbers.push_back(shape.form == Form::Signed ? SignExtended(bits, shape.width)
                                                     : static_cast<std::int64_t>(bits));
    }
    return numbers;
}

std::vector<double> NumberValues(const CElement& element)
{
    std::vector<double> numbers;
    const Shape shape = ShapeOf(element);
    if (element.GetVR() == VRCode::DS) {
        for (const std::string& value : TextValues(element, CCharacterSet()))
            numbers.push_back(ParseLeadingDecimal(value.c_str()));
        return numbers;
    }
    if (shape.form != Form::Float) {
        for (const std::int64_t n : IntegerValues(element)) {
            const bool wraps = shape.form == Form::Unsigned && shape.width == 8 && n < 0;
            numbers.push_back(wraps ? static_cast<double>(static_cast<std::uint64_t>(n)) : static_cast<double>(n));
        }
        return numbers;
    }
    const std::size_t count = NumberCount(element, shape);
    const std::uint8_t* p = element.GetValue();
    numbers.reserve(count);
    for (std::size_t i = 0; i < count; ++i, p += shape.width)
        numbers.push_back(FloatOf(ReadNumber(p, shape.width, element.GetByteOrder()), shape.width));
    return numbers;
}

CResult AppendValueLine(std::string& out, const CElement& element, const CCharacterSet& set, TextLimits limits)
{
    const Shape shape = ShapeOf(element);
    if (shape.form == Form::Sequence) return CResult();
    if (shape.form == Form::Bytes) {
        char text[48];
        const int n = element.GetLength() < 0
                          ? std::snprintf(text, sizeof text, "(undefined length)")
                          : std::snprintf(text, sizeof text, "(%" PRId64 " bytes)", element.GetLength());
        out.append(text, static_cast<std::size_t>(n));
        return CResult();
    }
    if (IsNumber(shape.form)) {
        // Only the numbers shown are read: a long array stays in the file.
        const std::size_t count = NumberCount(element, shape);
        const std::size_t shown = std::min(count, limits.values);
        std::vector<std::uint8_t> bytes(shown * shape.width);
        CResult read = element.CopyValue(0, bytes.data(), bytes.size());
        if (read.IsError()) return read;
        for (std::size_t i = 0; i < shown; ++i) {
            if (i) out += '\\';
            AppendNumber(out, bytes.data() + i * shape.width, shape, element.GetByteOrder());
        }
        if (shown < count) out += kEllipsis;
        return CResult();
    }
    CResult read = element.LoadValue();
    if (read.IsError()) return read;
    std::string scratch;
    const std::string_view text = DecodedText(element, shape.form, set, scratch);
    std::size_t values = 0;
    std::size_t characters = 0;
    bool cut = false;
    ForEachValue(text, shape.form, element.GetVR(), [&](std::string_view value) {
        if (values == limits.values || (values && !AppendVisible(out, "\\", characters, limits.characters)) ||
            !AppendVisible(out, value, characters, limits.characters)) {
            cut = true;
            return false;
        }
        ++values;
        return true;
    });
    if (cut) out += kEllipsis;
    return CResult();
}

std::string ValueLine(const CElement& element, const CCharacterSet& set, TextLimits limits)
{
    std::string out;
    if (AppendValueLine(out, element, set, limits).IsError()) out.clear();
    return out;
}

}  // namespace vesk
