// Any input as a file of a study: read for its keys, and as a DICOMDIR for
// the files it names; the keys of several inputs ordered into series.
#include <vector>

#include "tools/memory_file.h"
#include "vesk/study/dicomdir.h"
#include "vesk/study/image_keys.h"
#include "vesk/study/series_order.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Images of earlier inputs, so that orders meet keys of many shapes.
    static std::vector<vesk::ImageKeys> images;
    MemoryFile file(data, size);
    vesk::KeysRead read = vesk::ReadImageKeys(file.path());
    if (read.keys) {
        if (images.size() == 64) images.erase(images.begin());
        images.push_back(*read.keys);
        vesk::OrderSeries(images);
    }
    vesk::ReadDicomdir(file.path());
    return 0;
}
