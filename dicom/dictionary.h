// The data dictionary: VR and name of the standard tags, from a constant table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vesk/dicom/tag.h"

struct DictionaryEntry {
    std::uint16_t group;
    std::uint16_t element;
    VRCode vr;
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
    VRCode Lookup(std::int32_t group, std::int32_t element, std::string& name) const;
    // The VR code alone, for readers that throw the name away.
    VRCode LookupVR(std::int32_t group, std::int32_t element) const;
    // The tag's name as the table holds it, or none when it holds no row
    // for the tag; it lives as long as the dictionary.
    const char* FindName(std::int32_t group, std::int32_t element) const;

private:
    // The row of the tag, or none.
    const DictionaryEntry* Find(std::int32_t group, std::int32_t element) const;

    // An open-addressing table of the tags (group << 16 | element, plus one
    // so that 0 marks a free slot), a few probes per lookup whatever the
    // table's size; rows_ holds the row of each slot.
    static constexpr int kSlotBits = 11;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static_assert(kSlots >= 2 * kDictionarySize, "the table stays at most half full");
    static std::size_t SlotOf(std::uint32_t key);

    std::vector<DictionaryEntry> entries;
    std::vector<std::uint32_t> slots_;
    std::vector<const DictionaryEntry*> rows_;
};

const CDictionary& GetDictionary();
