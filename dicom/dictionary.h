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

    // VR code of the tag, and its name in `name`; a tag not in the table
    // gives 0 (UN) and "Unknown Tag". Arguments outside 0..65535 never match.
    std::int32_t Lookup(std::int32_t group, std::int32_t element, std::string& name) const;

    const std::vector<DictionaryEntry>& GetEntries() const { return entries; }

private:
    std::vector<DictionaryEntry> entries;
    // Row of each tag, indexed by (group << 16 | element) and sorted by it, so
    // a lookup is a binary search; every tag has at most one row, so this
    // finds the row the linear scan of the table would.
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint16_t> rows_;
};

const CDictionary& GetDictionary();
