// What the tests read of the library's objects that their users have no
// call for: friends of the classes, defined here alone.
#pragma once

#include <cstdint>

#include "vesk/dicom/element.h"
#include "vesk/dicom/file_tag_reader.h"
#include "vesk/dicom/tag.h"

namespace vesk::detail {

struct ElementProbe {
    using ValueSlot = vesk::detail::ValueSlot;
    // Whether the value bytes are in memory (false only for a value that the
    // parse left in the file and nobody has read yet).
    static bool IsValueInMemory(const CElement& node) { return !node.value.Is(ValueSlot::kInFile); }
};

struct FileTagReaderProbe {
    // A stage the reader never sets, for its guard against a corrupted one.
    static void SetStage(CFileTagReader& reader, std::int32_t stage)
    {
        reader.stage = static_cast<CFileTagReader::Stage>(stage);
    }
};

struct TagProbe {
    // Where the record's header begins in what was read.
    static std::int64_t HeaderOffset(const CTag& record) { return record.header_offset_; }
};

}  // namespace vesk::detail
