// Text decoded through glibc's iconv, for the sets that have no table here:
// GB18030, GBK, and a term that names an iconv character set.
#pragma once

#include <string>
#include <string_view>

namespace vesk::detail {

// Whether iconv can decode `charset` to UTF-8.
bool IconvDecodes(const std::string& charset);

// Appends the UTF-8 text of `bytes` in `charset`; a byte that starts no
// character, or an incomplete character at the end, is U+FFFD. If iconv
// cannot decode `charset`, each byte is U+FFFD.
void AppendThroughIconv(std::string& out, std::string_view bytes, const std::string& charset);

}  // namespace vesk::detail
