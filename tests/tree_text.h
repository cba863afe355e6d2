// Element trees as text, for comparing whole trees in one expectation.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dump/dump_element_list.h"
#include "vesk/dicom/element.h"
#include "vesk/dicom/tag.h"

namespace vesk::test {

// A value's bytes: printable ASCII as it is, anything else as \xNN.
inline std::string ValueText(const CElement* e)
{
    std::string out;
    for (int i = 0; i < e->GetLength(); ++i) {
        const unsigned char c = e->GetValue()[i];
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// The list headed by `head`, checked to run from its head node to an end
// node: "(GGGG,EEEE)VR:length=value[{item 0}{item 1}]" per element.
inline std::string Render(const CElement* head)
{
    EXPECT_EQ(head->GetKind(), NodeKind::HeadNode);
    std::string out;
    const CElement* p = head->GetNext();
    for (; p && p->GetKind() == NodeKind::ElementNode; p = p->GetNext()) {
        if (!out.empty()) out += ' ';
        char tag[48];
        std::snprintf(tag, sizeof tag, "(%04X,%04X)%s:%lld", p->GetGroup(), p->GetElement(),
                      VRToText(p->GetVR()).c_str(), static_cast<long long>(p->GetLength()));
        out += tag;
        if (p->GetVR() != VRCode::SQ && p->GetLength() > 0) out += "=" + ValueText(p);
        if (p->GetSequenceCount() > 0) {
            out += '[';
            for (int i = 0; i < p->GetSequenceCount(); ++i) out += '{' + Render(p->zGetSequence(i)) + '}';
            out += ']';
        }
    }
    EXPECT_TRUE(p && p->GetKind() == NodeKind::EndNode && !p->GetNext()) << "list not closed by an end node";
    return out;
}

// What DumpElementList writes for the list starting at `node`.
inline std::string Dump(const CElement* node)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) {
        ADD_FAILURE() << "open_memstream failed";
        return {};
    }
    DumpElementList(node, out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

}  // namespace vesk::test
