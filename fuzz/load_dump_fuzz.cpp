// Any input: load it as a DICOM file, then walk the tree as vesk_dump does
// in both forms, into a null sink.
#include <cstdio>

#include "dump/dump_element_list.h"
#include "dump/dump_text.h"
#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* sink = std::fopen("/dev/null", "w");
    // Reports of broken values go to standard output; keep them out of the way.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    MemoryFile file(data, size);
    CDicomFile dicom;
    if (dicom.Load(file.path().c_str()).IsError()) return 0;
    DumpElementList(dicom.GetRoot(), sink);
    DumpText(dicom.GetRoot(), sink);
    return 0;
}
