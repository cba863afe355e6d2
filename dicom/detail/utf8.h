// UTF-8 as the decoded text is written, and as ISO_IR 192 values are read.
#pragma once

#include <string>
#include <string_view>

namespace vesk::detail {

// U+FFFD, which stands for bytes that a set cannot decode.
inline void AppendReplacement(std::string& out)
{
    out += "\xEF\xBF\xBD";
}

// Appends `bytes` as they are where they are well-formed UTF-8. Elsewhere
// each longest run of bytes that could still begin a character (a lead byte
// and the continuation bytes that fit it), or else each byte, is one U+FFFD,
// which is what Python's decoder does with errors='replace'.
void AppendUtf8(std::string& out, std::string_view bytes);

}  // namespace vesk::detail
