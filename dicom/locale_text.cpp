#include "vesk/dicom/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The names glibc gives the character sets whose bytes are the texts' own.
bool IsShiftJis(std::string codeset)
{
    std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const char* name : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI", "IBM-943"}) {
        if (codeset == name) return true;
    }
    return false;
}

}  // namespace

vesk::CLocaleText::CLocaleText(std::FILE* stream)
{
    const char* asked = std::getenv("VESK_ENCODING");
    const bool wanted = (asked && std::strcmp(asked, "locale") == 0) || ::isatty(fileno(stream));
    const char* codeset = nl_langinfo(CODESET);
    if (wanted && codeset && *codeset && !IsShiftJis(codeset)) codeset_ = codeset;
}

vesk::CLocaleText vesk::CLocaleText::Utf8()
{
    CLocaleText text;
    text.codeset_ = "UTF-8";
    return text;
}

std::string vesk::CLocaleText::operator()(const char* sjis) const
{
    if (codeset_.empty()) return sjis;
    iconv_t cd = iconv_open(codeset_.c_str(), "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return sjis;
    std::string in(sjis);
    std::string out(in.size() * 4 + 4, '\0');
    char* in_ptr = in.data();
    std::size_t in_left = in.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const bool converted = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) &&
                           iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!converted) return sjis;
    out.resize(out.size() - out_left);
    return out;
}
