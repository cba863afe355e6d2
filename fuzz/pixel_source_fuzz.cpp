// Any input as a file: open its image with the pixel source and read the
// frame that the input's last byte chooses, as display samples.
#include <cstdio>
#include <vector>

#include "tools/memory_file.h"
#include "vesk/dicom/dicom_file.h"
#include "vesk/image/pixel_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size == 0) return 0;
    MemoryFile file(data, size);
    CDicomFile dicom;
    vesk::CPixelSource pixels;
    if (dicom.Load(file.path().c_str()).IsError() || pixels.Open(dicom.GetRoot()).IsError()) return 0;
    // Frames this large are refused as the viewer refuses them; smaller ones
    // are read whole.
    const std::size_t bytes = pixels.GetDisplayLayout().frame.SampleBytes();
    if (bytes > (std::size_t{64} << 20)) return 0;
    std::vector<std::uint8_t> samples(bytes);
    pixels.ReadFrame(data[size - 1] % pixels.GetFrameCount(), samples.data(), samples.size());
    return 0;
}
