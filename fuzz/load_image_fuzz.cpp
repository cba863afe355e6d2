// Any input: load its image as the viewer does, then convert it with the
// file's window and with a window taken from the input's last bytes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/message_box.h"
#include "tools/memory_file.h"
#include "viewer/image_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        SetMessageBoxHandler([](const char*) {});
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    MemoryFile file(data, size);
    LoadImageFile(file.path().c_str());
    CDIBitsConverter* image = GetLoadedImage();
    if (!image) return 0;
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(image->GetDIBSize()));
    image->ConvertToDIB(dib.data());
    if (size >= 9) {
        std::int32_t center, width;
        std::memcpy(&center, data + size - 9, 4);
        std::memcpy(&width, data + size - 5, 4);
        image->SetWindow(center, width, (data[size - 1] & 1) != 0);
        image->ConvertToDIB(dib.data());
    }
    return 0;
}
