#include "vesk/dicom/dictionary.h"

#include <iterator>

namespace {

constexpr std::uint32_t KeyOf(std::uint32_t group, std::uint32_t element)
{
    return group << 16 | element;
}

const CDictionary the_dictionary;

}  // namespace

CDictionary::CDictionary()
    : entries(std::begin(dictionary_table), std::end(dictionary_table)), slots_(kSlots), rows_(kSlots)
{
    // In table order: a tag met twice keeps its first row.
    for (const DictionaryEntry& row : entries) {
        const std::uint32_t key = KeyOf(row.group, row.element);
        std::size_t slot = SlotOf(key);
        while (slots_[slot] && slots_[slot] != key + 1) slot = (slot + 1) % kSlots;
        if (slots_[slot]) continue;
        slots_[slot] = key + 1;
        rows_[slot] = &row;
    }
}

std::size_t CDictionary::SlotOf(std::uint32_t key)
{
    return (key * 2654435761u) >> (32 - kSlotBits);
}

const DictionaryEntry* CDictionary::Find(std::int32_t group, std::int32_t element) const
{
    if (group < 0 || group > 0xFFFF || element < 0 || element > 0xFFFF) return nullptr;
    const std::uint32_t key = KeyOf(static_cast<std::uint32_t>(group), static_cast<std::uint32_t>(element));
    for (std::size_t slot = SlotOf(key); slots_[slot]; slot = (slot + 1) % kSlots) {
        if (slots_[slot] == key + 1) return rows_[slot];
    }
    return nullptr;
}

VRCode CDictionary::Lookup(std::int32_t group, std::int32_t element, std::string& name) const
{
    const DictionaryEntry* row = Find(group, element);
    name = row ? row->name : "Unknown Tag";
    return row ? row->vr : VRCode::UN;
}

VRCode CDictionary::LookupVR(std::int32_t group, std::int32_t element) const
{
    const DictionaryEntry* row = Find(group, element);
    return row ? row->vr : VRCode::UN;
}

const char* CDictionary::FindName(std::int32_t group, std::int32_t element) const
{
    const DictionaryEntry* row = Find(group, element);
    return row ? row->name : nullptr;
}

const CDictionary& GetDictionary()
{
    return the_dictionary;
}
