#include "dump/dump_element_list.h"

#include <algorithm>
#include <string>

#include "dicom/tag.h"

namespace {

void DumpElement(const CElement& e, std::FILE* out)
{
    char line[80];
    int n = std::snprintf(line, sizeof line, "(%04x,%04x) [%s] %8d ", e.GetGroup(), e.GetElement(),
                          VRToText(e.GetVR()).c_str(), e.GetLength());
    const std::uint8_t* value = e.GetValue();
    for (int i = 0; i < std::min(e.GetLength(), 8); ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02x ", value[i]);
    line[n++] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(n), out);
}

}  // namespace

void DumpElementList(const CElement* node, std::FILE* out)
{
    for (; node; node = node->GetNext()) {
        if (node->GetKind() == HeadNode) continue;
        if (node->GetKind() == EndNode) return;
        DumpElement(*node, out);
        // The builder bounds the nesting depth, so this recursion is bounded.
        for (int i = 0; i < node->GetSequenceCount(); ++i) DumpElementList(node->zGetSequence(i), out);
    }
}
