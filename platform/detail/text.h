// Inside the layer only: resource and message texts are Shift-JIS bytes,
// which the toolkit takes as Unicode.
#pragma once

#include <wx/string.h>

wxString FromCp932(const char* text);
std::string ToCp932(const wxString& text);
