// The library's Japanese texts as a terminal shows them. They are held as
// Shift-JIS bytes and written so into pipes and files, which scripts read
// byte for byte; a terminal whose locale uses another character set gets
// them converted with the C library's iconv.
#pragma once

#include <cstdio>
#include <string>

namespace vesk {

class CLocaleText {
public:
    // Decides once for `stream`: texts are converted when it is a terminal,
    // or whatever it is when the environment has VESK_ENCODING=locale, and
    // the character set of the locale (LC_CTYPE, as setlocale has set it) is
    // not Shift-JIS.
    explicit CLocaleText(std::FILE* stream);
    // Texts always converted to UTF-8, for output that is UTF-8 throughout.
    static CLocaleText Utf8();

    // `sjis` in the stream's character set: the Shift-JIS bytes themselves
    // when no conversion is wanted or the text cannot be converted.
    std::string operator()(const char* sjis) const;

private:
    CLocaleText() = default;

    // The character set texts are converted to; empty when they are not.
    std::string codeset_;
};

}  // namespace vesk
