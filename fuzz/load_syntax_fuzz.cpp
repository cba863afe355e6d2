// Any input as the data set of a file in the transfer syntax that its first
// byte chooses, behind a file meta group naming it: explicit VR big endian;
// deflated, with the rest deflated here, so that what varies is the data set
// the inflater gives; or deflated, with the rest as the deflate stream
// itself. The file is loaded and its tree walked as vesk_dump does.
#include <cstdio>
#include <string>
#include <vector>

#include "dump/dump_element_list.h"
#include "tools/deflate_stream.h"
#include "tools/dicom_writer.h"
#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* sink = std::fopen("/dev/null", "w");
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size == 0) return 0;
    const int choice = data[0] % 3;
    vesk::DicomWriter meta(true);
    const std::string syntax = choice == 0 ? std::string("1.2.840.10008.1.2.2\0", 20) : "1.2.840.10008.1.2.1.99";
    meta.Preamble().Add(0x0002, 0x0010, "UI", syntax);
    std::vector<std::uint8_t> file = meta.bytes();
    const std::vector<std::uint8_t> rest =
        choice == 1 ? vesk::DeflateRaw(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);
    file.insert(file.end(), rest.begin(), rest.end());
    MemoryFile held(file.data(), file.size());
    CDicomFile dicom;
    if (dicom.Load(held.path().c_str()).IsSuccess()) DumpElementList(dicom.GetRoot(), sink);
    return 0;
}
