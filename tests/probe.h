// What the tests read of the library's objects that their users have no
// call for: friends of the classes, defined here alone.
#pragma once

#include <cstdint>

#include "dicom/element.h"
#include "dicom/tag.h"

namespace vesk::detail {

struct ElementProbe {
    static bool IsValueInMemory(const CElement& node) { return node.IsValueInMemory(); }
};

struct TagProbe {
    static std::int64_t HeaderOffset(const CTag& record) { return record.GetHeaderOffset(); }
};

}  // namespace vesk::detail
