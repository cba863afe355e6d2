#include "dicom/dictionary.h"

#include <algorithm>

namespace {

constexpr std::uint32_t KeyOf(std::uint32_t group, std::uint32_t element)
{
    return group << 16 | element;
}

const CDictionary the_dictionary;

}  // namespace

CDictionary::CDictionary()
    : entries(std::begin(dictionary_table), std::end(dictionary_table))
{
    for (const DictionaryEntry& row : entries) by_tag_.push_back(&row);
    std::stable_sort(by_tag_.begin(), by_tag_.end(), [](const DictionaryEntry* a, const DictionaryEntry* b) {
        return KeyOf(a->group, a->element) < KeyOf(b->group, b->element);
    });
}

const DictionaryEntry* CDictionary::Find(std::int32_t group, std::int32_t element) const
{
    if (group < 0 || group > 0xFFFF || element < 0 || element > 0xFFFF) return nullptr;
    const std::uint32_t key = KeyOf(static_cast<std::uint32_t>(group), static_cast<std::uint32_t>(element));
    auto it = std::lower_bound(by_tag_.begin(), by_tag_.end(), key, [](const DictionaryEntry* row, std::uint32_t k) {
        return KeyOf(row->group, row->element) < k;
    });
    return it != by_tag_.end() && KeyOf((*it)->group, (*it)->element) == key ? *it : nullptr;
}

std::int32_t CDictionary::Lookup(std::int32_t group, std::int32_t element, std::string& name) const
{
    const DictionaryEntry* row = Find(group, element);
    name = row ? row->name : "Unknown Tag";
    return row ? static_cast<std::int32_t>(row->vr) : 0;
}

std::int32_t CDictionary::LookupVR(std::int32_t group, std::int32_t element) const
{
    const DictionaryEntry* row = Find(group, element);
    return row ? static_cast<std::int32_t>(row->vr) : 0;
}

const CDictionary& GetDictionary()
{
    return the_dictionary;
}
