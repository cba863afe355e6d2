#include "dicom/dictionary.h"

#include <algorithm>
#include <numeric>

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
    std::vector<std::uint16_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::uint16_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::uint16_t a, std::uint16_t b) {
        return KeyOf(entries[a].group, entries[a].element) < KeyOf(entries[b].group, entries[b].element);
    });
    for (std::uint16_t row : order) {
        keys_.push_back(KeyOf(entries[row].group, entries[row].element));
        rows_.push_back(row);
    }
}

std::int32_t CDictionary::Lookup(std::int32_t group, std::int32_t element, std::string& name) const
{
    if (group >= 0 && group <= 0xFFFF && element >= 0 && element <= 0xFFFF) {
        const std::uint32_t key = KeyOf(static_cast<std::uint32_t>(group), static_cast<std::uint32_t>(element));
        auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
        if (it != keys_.end() && *it == key) {
            const DictionaryEntry& row = entries[rows_[static_cast<std::size_t>(it - keys_.begin())]];
            name = row.name;
            return static_cast<std::int32_t>(row.vr);
        }
    }
    name = "Unknown Tag";
    return 0;
}

const CDictionary& GetDictionary()
{
    return the_dictionary;
}
