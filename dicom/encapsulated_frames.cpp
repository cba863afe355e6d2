#include "vesk/dicom/encapsulated_frames.h"

#include <algorithm>
#include <map>
#include <string>

#include "vesk/dicom/messages.h"
#include "vesk/dicom/tag_reader.h"
#include "vesk/dicom/tags.h"

namespace {

using vesk::tags::kItem;
using vesk::tags::kSequenceDelimiter;
using Fragment = vesk::CEncapsulatedFrames::Fragment;

CResult Fail(const char* text)
{
    return CResult::Failure(CResult::kFailure, text);
}

// The items of the content in file order, the offset table first. The file
// may end inside them: the items before the end are kept, and the one it
// cuts is kept as not whole.
CResult ReadItems(const CElement& pixel_data, std::vector<Fragment>& items)
{
    std::int64_t at = 0;
    for (;;) {
        std::uint8_t header[8];
        if (pixel_data.CopyContent(at, header, sizeof header).IsError())
            return items.empty() ? Fail(vesk::text::kBadFragments) : CResult();
        const std::uint16_t group = vesk::ReadU16(header);
        const std::uint16_t element = vesk::ReadU16(header + 2);
        const std::uint32_t length = vesk::ReadU32(header + 4);
        if (group == kSequenceDelimiter.group && element == kSequenceDelimiter.element) return CResult();
        if (group != kItem.group || element != kItem.element || length == 0xFFFFFFFF)
            return Fail(vesk::text::kBadFragments);
        at += sizeof header;
        std::uint8_t last = 0;
        const bool whole = !length || pixel_data.CopyContent(at + length - 1, &last, 1).IsSuccess();
        items.push_back({at, length, whole});
        if (!whole) return CResult();
        at += length;
    }
}

// The first fragment of each frame, from the offsets of a table (relative to
// the first fragment's item header); empty when they do not name fragment
// starts in ascending order from the first. Offsets past the fragments that
// the file holds name frames that are not there: they end the list.
std::vector<std::size_t> FrameStarts(const std::vector<std::uint64_t>& offsets, const std::vector<Fragment>& fragments)
{
    std::map<std::uint64_t, std::size_t> starts;
    const std::int64_t origin = fragments.front().offset - 8;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        starts[static_cast<std::uint64_t>(fragments[i].offset - 8 - origin)] = i;
    const Fragment& last = fragments.back();
    const auto held = static_cast<std::uint64_t>(last.offset - origin) + (last.whole ? last.length : 0);
    std::vector<std::size_t> first;
    for (const std::uint64_t offset : offsets) {
        const auto found = starts.find(offset);
        if (found == starts.end() && !last.whole && offset >= held) break;
        if (found == starts.end() || (!first.empty() && found->second <= first.back())) return {};
        first.push_back(found->second);
    }
    if (first.empty() || first.front() != 0) return {};
    return first;
}

// Whether the fragment's first bytes (no more than kFrameStartBytes, and
// only those the file holds) open a frame.
bool OpensFrame(const CElement& pixel_data, const Fragment& fragment, vesk::FrameStartTest opens_frame)
{
    std::uint8_t first[vesk::kFrameStartBytes];
    const std::size_t n = std::min<std::size_t>(sizeof first, fragment.length);
    return n > 0 && pixel_data.CopyContent(fragment.offset, first, n).IsSuccess() && opens_frame(first, n);
}

// The first fragment of each frame, where a fragment opens a frame by
// `opens_frame`: no more than `count` + 1 of them, the last one ending the
// frames kept. Empty without a test (frames that have no start marker), or
// when the first fragment does not open a frame.
std::vector<std::size_t> MarkerStarts(const CElement& pixel_data, const std::vector<Fragment>& fragments,
                                      vesk::FrameStartTest opens_frame, std::size_t count)
{
    std::vector<std::size_t> first;
    if (!opens_frame) return first;
    for (std::size_t i = 0; i < fragments.size() && first.size() <= count; ++i) {
        if (OpensFrame(pixel_data, fragments[i], opens_frame)) first.push_back(i);
    }
    if (first.empty() || first.front() != 0) return {};
    return first;
}

// The offsets of a table stored as little-endian numbers of `width` bytes.
std::vector<std::uint64_t> TableOffsets(const std::vector<std::uint8_t>& bytes, std::size_t width)
{
    std::vector<std::uint64_t> offsets;
    for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
        offsets.push_back(value);
    }
    return offsets;
}

}  // namespace

long vesk::FramesInFile(const CElement* root)
{
    const CElement* e = root->SearchElement(vesk::tags::kNumberOfFrames);
    const long frames = e ? e->GetInteger().value_or(1) : 1;
    return frames > 0 ? frames : 1;
}

CResult vesk::CEncapsulatedFrames::Read(const CElement* root, FrameStartTest opens_frame)
{
    pixel_data_ = nullptr;
    frames_.clear();
    const CElement* pixel_data = root->SearchElement(vesk::tags::kPixelData);
    if (!pixel_data || pixel_data->GetLength() != -1) return Fail(vesk::text::kBadFrames);
    std::vector<Fragment> items;
    CResult result = ReadItems(*pixel_data, items);
    if (result.IsError()) return result;
    if (!items.front().whole) return Fail(vesk::text::kBadFragments);
    if (items.size() < 2) return Fail(vesk::text::kBadFrames);
    const Fragment table = items.front();
    const std::vector<Fragment> fragments(items.begin() + 1, items.end());
    const long count = vesk::FramesInFile(root);

    // A table gives the frames when it names one fragment start per frame.
    std::vector<std::size_t> starts;
    if (table.length == 4 * static_cast<std::uint64_t>(count)) {
        std::vector<std::uint8_t> bytes(table.length);
        if (pixel_data->CopyContent(table.offset, bytes.data(), bytes.size()).IsSuccess())
            starts = FrameStarts(TableOffsets(bytes, 4), fragments);
    }
    const CElement* extended = root->SearchElement(vesk::tags::kExtendedOffsetTable);
    if (starts.empty() && extended && extended->GetLength() == 8 * count) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(extended->GetLength()));
        if (extended->CopyValue(0, bytes.data(), bytes.size()).IsSuccess())
            starts = FrameStarts(TableOffsets(bytes, 8), fragments);
    }
    // Without a table: one fragment a frame, as many frames as there are
    // fragments when the file holds fewer than it says; or, for one frame,
    // all of them.
    if (starts.empty() && fragments.size() <= static_cast<std::size_t>(count)) {
        for (std::size_t i = 0; i < fragments.size(); ++i) starts.push_back(i);
    }
    if (starts.empty() && count == 1) starts.push_back(0);
    // Else by the fragments that open a frame: the first Number of Frames of
    // the frames so found, or those found when they are fewer. The fragments
    // of further frames are left out.
    std::size_t end_of_frames = fragments.size();
    if (starts.empty()) {
        starts = MarkerStarts(*pixel_data, fragments, opens_frame, static_cast<std::size_t>(count));
        if (starts.size() > static_cast<std::size_t>(count)) {
            end_of_frames = starts.back();
            starts.pop_back();
        }
    }
    if (starts.empty() || starts.size() > static_cast<std::size_t>(count)) return Fail(vesk::text::kBadFrames);

    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : end_of_frames;
        frames_.emplace_back(fragments.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                             fragments.begin() + static_cast<std::ptrdiff_t>(end));
    }
    pixel_data_ = pixel_data;
    return CResult();
}

CResult vesk::CEncapsulatedFrames::ReadFrame(int index, std::vector<std::uint8_t>& bytes) const
{
    if (!pixel_data_ || index < 0 || index >= GetFrameCount()) return Fail(vesk::text::kBadFrames);
    // A cut fragment's length is only what its header says: it is refused
    // before anything is allocated for it.
    std::size_t size = 0;
    for (const Fragment& f : GetFragments(index)) {
        if (!f.whole) {
            CResult cut = Fail(vesk::text::kBadFragments);
            const std::string detail = "frame " + std::to_string(index) + ": the file ends inside its fragment of " +
                                       std::to_string(f.length) + " bytes";
            cut.AddMessage(detail.c_str());
            return cut;
        }
        size += f.length;
    }
    bytes.resize(size);
    std::size_t at = 0;
    for (const Fragment& f : GetFragments(index)) {
        CResult result = pixel_data_->CopyContent(f.offset, bytes.data() + at, f.length);
        if (result.IsError()) {
            CResult failure = Fail(vesk::text::kValueChanged);
            const std::string detail = "frame " + std::to_string(index) + ": the fragment of " +
                                       std::to_string(f.length) + " bytes at offset " + std::to_string(f.offset) +
                                       " of the pixel data is no longer in the file";
            failure.AddMessage(detail.c_str());
            return failure;
        }
        at += f.length;
    }
    return CResult();
}
