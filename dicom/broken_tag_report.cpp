#include <algorithm>
#include <cstdio>

#include "dicom/messages.h"
#include "dicom/perser.h"

std::string vesk::BrokenTagLine(const CTag& tag)
{
    char line[96];
    int n = std::snprintf(line, sizeof line, "(%04x,%04x) [%d] %8d(%8d)  ", tag.GetGroup(), tag.GetElement(),
                          static_cast<int>(tag.GetVR()), tag.GetDeclaredLength(), tag.GetLength());
    const std::uint8_t* value = tag.GetValue();
    for (int i = 0; i < std::min(tag.GetLength(), 8); ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02x ", value[i]);
    return line;
}

void vesk::ReportBrokenTag(const CTag* tag)
{
    std::printf("%s\n%s\n", vesk::text::kBrokenTag, vesk::BrokenTagLine(*tag).c_str());
}
