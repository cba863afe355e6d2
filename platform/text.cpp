/*
 * Converts between Shift-JIS bytes and toolkit strings through one shared converter, built on
 * first use; null or unconvertible text gives an empty string.
 */
#include "platform/detail/text.h"

#include <wx/strconv.h>

namespace {

wxCSConv& Cp932()
{
    static wxCSConv conv(wxFONTENCODING_CP932);
    return conv;
}

}  // namespace

wxString FromCp932(const char* text)
{
    return text ? wxString(text, Cp932()) : wxString();
}

std::string ToCp932(const wxString& text)
{
    const wxCharBuffer bytes = text.mb_str(Cp932());
    return bytes.data() ? std::string(bytes.data()) : std::string();
}
