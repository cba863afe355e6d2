// Any input: load all but its last four bytes as a DICOM file, cut the file
// at a position that those four bytes choose, then read the tree's values as vesk_dump
// and the viewer do. Values the load left in the file now lie past the end
// or not; neither may crash or give other bytes than the file's.
#include <cstdio>
#include <cstring>

#include "dump/dump_element_list.h"
#include "platform/message_box.h"
#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"
#include "viewer/image_loading.h"

namespace {

// Every value of the list at `node` and below, whole.
void ReadAll(const CElement* node)
{
    for (; node && node->GetKind() != NodeKind::EndNode; node = node->GetNext()) {
        if (node->GetKind() != NodeKind::ElementNode) continue;
        if (node->LoadValue().IsError()) {
            // A failed read leaves zeros, never a stale or foreign byte.
            const std::uint8_t* value = node->GetValue();
            for (std::int32_t i = 0; i < node->GetLength(); ++i) {
                if (value[i] != 0) __builtin_trap();
            }
        }
        for (int i = 0; i < node->GetSequenceCount(); ++i) ReadAll(node->zGetSequence(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* sink = std::fopen("/dev/null", "w");
    static const bool quiet = [] {
        SetMessageBoxHandler([](const char*) {});
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    if (size < 4) return 0;
    std::uint32_t cut = 0;
    std::memcpy(&cut, data + size - 4, 4);
    MemoryFile file(data, size - 4);
    CDicomFile dicom;
    if (dicom.Load(file.path().c_str()).IsError()) return 0;
    file.Truncate(cut % (size - 4 + 1));
    DumpElementList(dicom.GetRoot(), sink);
    LoadImageFromTree(dicom.GetRoot());
    ReadAll(dicom.GetRoot());
    return 0;
}
