#include "vesk/image/palette.h"

#include <algorithm>

#include "vesk/dicom/tag_reader.h"
#include "vesk/image/messages.h"

namespace vesk {

namespace {

constexpr std::uint16_t kDescriptors[3] = {0x1101, 0x1102, 0x1103};
constexpr std::uint16_t kData[3] = {0x1201, 0x1202, 0x1203};
constexpr std::uint16_t kSegmentedData[3] = {0x1221, 0x1222, 0x1223};

CResult Fail(const char* text)
{
    return CResult::Failure(CResult::kFailure, text);
}

}  // namespace

CResult CPalette::Read(const CElement* root)
{
    for (int c = 0; c < 3; ++c) {
        const CElement* descriptor = root->SearchElement(0x0028, kDescriptors[c]);
        const CElement* data = root->SearchElement(0x0028, kData[c]);
        if (!data && root->SearchElement(0x0028, kSegmentedData[c])) return Fail(text::kSegmentedPalette);
        std::uint8_t words[6];
        if (!descriptor || !data || descriptor->GetLength() < 6 || descriptor->CopyValue(0, words, 6).IsError())
            return Fail(text::kBadPalette);
        const ByteOrder order = descriptor->GetByteOrder();
        const std::uint16_t count = ReadU16(words, order);
        const std::size_t entries = count ? count : 65536;
        const std::uint16_t first = ReadU16(words + 2, order);
        const int bits = ReadU16(words + 4, order);
        Table& table = tables_[c];
        table.first = descriptor->GetVR() == VRCode::SS ? static_cast<std::int16_t>(first) : first;
        // Entries of 8 bits are bytes where the data holds no more; every
        // other table holds a 16-bit word an entry.
        const auto size = static_cast<std::size_t>(std::max<std::int64_t>(data->GetLength(), 0));
        const bool bytes = bits <= 8 && size < 2 * entries;
        if (size < (bytes ? entries : 2 * entries)) return Fail(text::kBadPalette);
        std::vector<std::uint8_t> raw(bytes ? entries : 2 * entries);
        if (data->CopyValue(0, raw.data(), raw.size()).IsError()) return Fail(text::kBadPalette);
        table.entries.resize(entries);
        for (std::size_t i = 0; i < entries; ++i) {
            if (bytes) {
                table.entries[i] = raw[i];
            } else {
                const std::uint16_t word = ReadU16(&raw[2 * i], data->GetByteOrder());
                table.entries[i] = static_cast<std::uint8_t>(bits <= 8 ? word & 0xFF : word >> 8);
            }
        }
    }
    return CResult();
}

void CPalette::Apply(const std::uint8_t* indexes, std::size_t pixels, int index_bytes, std::uint8_t* rgb) const
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::int32_t index = index_bytes == 2 ? ReadU16(indexes + 2 * i) : indexes[i];
        for (const Table& table : tables_) {
            const std::int64_t at =
                std::clamp<std::int64_t>(index - table.first, 0, static_cast<std::int64_t>(table.entries.size()) - 1);
            *rgb++ = table.entries[static_cast<std::size_t>(at)];
        }
    }
}

}  // namespace vesk
