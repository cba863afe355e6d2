#include <algorithm>
#include <cstdio>

#include "dicom/messages.h"
#include "dicom/perser.h"

void ReportBrokenTag(const CTag* tag)
{
    std::printf("%s\n", vesk::text::kBrokenTag);
    std::printf("(%04x,%04x) [%d] %8d(%8d)  ", tag->GetGroup(), tag->GetElement(), static_cast<int>(tag->GetVR()),
                tag->GetDeclaredLength(), tag->GetLength());
    const std::uint8_t* value = tag->GetValue();
    for (int i = 0; i < std::min(tag->GetLength(), 8); ++i) std::printf("%02x ", value[i]);
    std::printf("\n");
}
