// The data dictionary: VR and name of the standard tags, from a constant table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DictionaryEntry {
    std::uint16_t group;
    std::uint16_t element;
    std::uint32_t vr;
    char name[256];
};

inline constexpr int kDictionarySize = 650;
extern const DictionaryEntry dictionary_table[kDictionarySize];

class CDictionary {
public:
    CDictionary();
    // Its index points into its own rows.
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    // VR code of the tag, and its name in `name`; a tag not in the table
    // gives 0 (UN) and "Unknown Tag". Arguments outside 0..65535 never match.
    std::int32_t Lookup(std::int32_t group, std::int32_t element, std::string& name) const;
    // The VR code alone, for readers that throw the name away.
    std::int32_t LookupVR(std::int32_t group, std::int32_t element) const;

    const std::vector<DictionaryEntry>& GetEntries() const { return entries; }

private:
    // The row of the tag, or none.
    const DictionaryEntry* Find(std::int32_t group, std::int32_t element) const;

    std::vector<DictionaryEntry> entries;
    // The rows in ascending tag order, so a lookup is a binary search; every
    // tag has at most one row, so this finds the row the linear scan of the
    // table would.
    std::vector<const DictionaryEntry*> by_tag_;
};

const CDictionary& GetDictionary();
