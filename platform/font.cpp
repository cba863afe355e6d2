#include "platform/detail/font.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/detail/text.h"

namespace {

constexpr char kFontConfig[] = "vesk-fonts.conf";

std::filesystem::path ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return std::filesystem::path(path).parent_path();
}

}  // namespace

void LoadFontMatching()
{
    // Beside the program in a build, in its share folder once installed.
    const std::filesystem::path folder = ExecutableFolder();
    for (const auto& candidate : {folder / kFontConfig, folder / ".." / "share" / "vesk" / kFontConfig}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            FcConfigParseAndLoad(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(candidate.c_str()), FcTrue);
            return;
        }
    }
}

wxFont MatchedFont(const char* cp932_family, int point_size)
{
    const wxString family = FromCp932(cp932_family);
    wxString matched = family;
    if (FcPattern* pattern = FcPatternCreate()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.utf8_str().data()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        if (FcPattern* font = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch)
                matched = wxString::FromUTF8(reinterpret_cast<const char*>(name));
            FcPatternDestroy(font);
        }
        FcPatternDestroy(pattern);
    }
    return wxFont(wxFontInfo(point_size).FaceName(matched));
}
