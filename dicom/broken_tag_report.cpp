#include <algorithm>
#include <cstdio>

#include "vesk/dicom/messages.h"
#include "vesk/dicom/perser.h"

std::string vesk::BrokenTagLine(const CTag& tag)
{
    char line[96];
    int n = std::snprintf(line, sizeof line, "(%04x,%04x) [%d] %8lld(%8lld)  ", tag.GetGroup(), tag.GetElement(),
                          static_cast<int>(tag.GetVR()), static_cast<long long>(tag.GetDeclaredLength()),
                          static_cast<long long>(tag.GetLength()));
    const std::uint8_t* value = tag.GetValue();
    for (std::int64_t i = 0; i < std::min<std::int64_t>(tag.GetLength(), 8); ++i)
        n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02x ", value[i]);
    return line;
}

void vesk::ReportBrokenTag(const CTag* tag)
{
    std::printf("%s\n%s\n", vesk::text::kBrokenTag, vesk::BrokenTagLine(*tag).c_str());
}
