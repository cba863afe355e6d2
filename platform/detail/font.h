// Inside the layer: fonts named as on the original platform.
#pragma once

#include <wx/font.h>

// Loads the shipped fontconfig file that matches those names to fonts of
// this system; called once, before the toolkit starts.
void LoadFontMatching();
// A font of that family and size; the family is matched through fontconfig,
// since the toolkit accepts only the names of installed families.
wxFont MatchedFont(const char* cp932_family, int point_size);
