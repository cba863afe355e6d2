// What a term of Specific Character Set (0008,0005) names, read as pydicom
// reads it: the defined terms with case ignored, the misspellings that
// pydicom corrects, and otherwise a name that iconv may know.
#pragma once

#include <string_view>

#include "vesk/dicom/detail/code_tables.h"

namespace vesk::detail {

struct TermMeaning {
    enum class Kind {
        Set,      // a defined term, or one corrected to it
        Charset,  // no defined term; may be a character set that iconv names
        Unknown,
    };
    Kind kind;
    Repertoire set = Repertoire::Ascii;  // for Set
};

// `term` without its padding.
TermMeaning MeaningOf(std::string_view term);

}  // namespace vesk::detail
