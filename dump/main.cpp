// vesk_dump: prints the element tree of one DICOM file.
#include <cstdio>

#include "dicom/dicom_file.h"
#include "dicom/messages.h"
#include "dump/dump_element_list.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("%s\n", vesk::text::kDumpUsage);
        return 1;
    }
    // A large buffer: a dump is many short lines.
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

    CResult result;
    CDicomFile file;
    result = file.Load(argv[1]);
    if (result.IsError()) {
        std::printf("%s\n", result.GetFirstMessage().c_str());
        return 1;
    }
    result = DumpElementList(file.GetRoot());
    if (result.IsError()) {
        std::printf("%s\n", result.GetFirstMessage().c_str());
        return 1;
    }
    return 0;
}
