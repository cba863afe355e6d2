#include "vesk/study/image_keys.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "vesk/dicom/element_text.h"
#include "vesk/study/detail/partial_parse.h"

namespace vesk {
namespace {

std::string FirstText(const CElement& root, std::uint16_t group, std::uint16_t element, const CCharacterSet& set)
{
    const CElement* e = root.SearchElement(group, element);
    if (!e) return {};
    const std::vector<std::string> values = TextValues(*e, set);
    return values.empty() ? std::string() : values.front();
}

std::optional<std::int64_t> FirstInteger(const CElement& root, std::uint16_t group, std::uint16_t element)
{
    const CElement* e = root.SearchElement(group, element);
    if (!e) return std::nullopt;
    const std::vector<std::string> values = TextValues(*e, CCharacterSet());
    if (values.empty() || values.front().empty()) return std::nullopt;
    char* end = nullptr;
    const long long n = std::strtoll(values.front().c_str(), &end, 10);
    if (end == values.front().c_str()) return std::nullopt;
    return n;
}

template <std::size_t N>
std::optional<std::array<double, N>> Decimals(const CElement& root, std::uint16_t group, std::uint16_t element)
{
    const CElement* e = root.SearchElement(group, element);
    if (!e) return std::nullopt;
    const std::vector<double> numbers = NumberValues(*e);
    if (numbers.size() != N) return std::nullopt;
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = numbers[i];
    return out;
}

// Number of Frames, but no more than the pixel data can hold: a frame of
// native data takes its bytes, an encapsulated one at least an item header.
std::int64_t FrameCount(const CElement& root, const detail::CPartialParse& pixels, std::int64_t file_size)
{
    const std::int64_t declared = FirstInteger(root, 0x0028, 0x0008).value_or(1);
    std::int64_t room = 0;
    if (pixels.StopLength() >= 0) {
        std::int64_t frame_bytes = 1;
        for (const auto& tag : {tags::kRows, tags::kColumns, tags::kSamplesPerPixel}) {
            const CElement* e = root.SearchElement(tag);
            const auto n = e ? e->GetUint16() : std::nullopt;
            if (n && *n) frame_bytes *= *n;
        }
        const CElement* bits = root.SearchElement(tags::kBitsAllocated);
        const auto b = bits ? bits->GetUint16() : std::nullopt;
        if (b && *b > 8) frame_bytes *= (*b + 7) / 8;
        room = pixels.StopLength() / frame_bytes;
    } else {
        room = (file_size - pixels.StopOffset()) / 8;
    }
    return std::clamp<std::int64_t>(declared, 1, std::max<std::int64_t>(room, 1));
}

}  // namespace

KeysRead ReadImageKeys(const std::string& path)
{
    KeysRead read;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return read;
    // Neither the pixel bytes nor anything after them are read.
    detail::CPartialParse parse;
    const CResult parsed = parse.Parse(path, [](const CTag& record) { return record.Is(tags::kPixelData); });
    const CElement& root = parse.Root();
    if (parsed.IsError() || !root.GetNext() || root.GetNext()->GetKind() == NodeKind::EndNode) {
        read.why = parsed.IsError() ? NotAnImage::Unreadable : NotAnImage::NotDicom;
        return read;
    }
    if (!parse.Stopped()) {
        read.why = NotAnImage::NoPixelData;
        return read;
    }
    const CCharacterSet set = CharacterSetOf(root, CCharacterSet());
    ImageKeys keys;
    keys.path = path;
    keys.study_uid = FirstText(root, 0x0020, 0x000D, set);
    keys.series_uid = FirstText(root, 0x0020, 0x000E, set);
    keys.sop_uid = FirstText(root, 0x0008, 0x0018, set);
    keys.series_number = FirstInteger(root, 0x0020, 0x0011);
    keys.series_description = FirstText(root, 0x0008, 0x103E, set);
    keys.modality = FirstText(root, 0x0008, 0x0060, set);
    keys.instance_number = FirstInteger(root, 0x0020, 0x0013);
    keys.position = Decimals<3>(root, 0x0020, 0x0032);
    keys.orientation = Decimals<6>(root, 0x0020, 0x0037);
    if (const CElement* e = root.SearchElement(0x0020, 0x1041)) {
        const std::vector<double> numbers = NumberValues(*e);
        if (!numbers.empty()) keys.slice_location = numbers.front();
    }
    keys.frames = FrameCount(root, parse, info.st_size);
    keys.acquisition_time = FirstText(root, 0x0008, 0x0032, set);
    keys.patient_name = FirstText(root, 0x0010, 0x0010, set);
    read.keys = std::move(keys);
    return read;
}

}  // namespace vesk
