#include "vesk/dicom/detail/charset_terms.h"

#include <cstddef>
#include <string>

namespace vesk::detail {
namespace {

struct DefinedTerm {
    std::string_view term;
    Repertoire set;
};

// pydicom's terms: the defined ones, and those of GB 2312 and GBK that the
// standard once gave.
constexpr DefinedTerm kTerms[] = {
    {"ISO_IR 6", Repertoire::Ascii},
    {"ISO_IR 100", Repertoire::Latin1},
    {"ISO_IR 101", Repertoire::Latin2},
    {"ISO_IR 109", Repertoire::Latin3},
    {"ISO_IR 110", Repertoire::Latin4},
    {"ISO_IR 144", Repertoire::Cyrillic},
    {"ISO_IR 127", Repertoire::Arabic},
    {"ISO_IR 126", Repertoire::Greek},
    {"ISO_IR 138", Repertoire::Hebrew},
    {"ISO_IR 148", Repertoire::Latin5},
    {"ISO_IR 166", Repertoire::Thai},
    {"ISO_IR 13", Repertoire::Katakana},
    {"ISO_IR 192", Repertoire::Utf8},
    {"GB18030", Repertoire::Gb18030},
    {"GBK", Repertoire::Gbk},
    {"ISO 2022 IR 6", Repertoire::Ascii},
    {"ISO 2022 IR 100", Repertoire::Latin1},
    {"ISO 2022 IR 101", Repertoire::Latin2},
    {"ISO 2022 IR 109", Repertoire::Latin3},
    {"ISO 2022 IR 110", Repertoire::Latin4},
    {"ISO 2022 IR 144", Repertoire::Cyrillic},
    {"ISO 2022 IR 127", Repertoire::Arabic},
    {"ISO 2022 IR 126", Repertoire::Greek},
    {"ISO 2022 IR 138", Repertoire::Hebrew},
    {"ISO 2022 IR 148", Repertoire::Latin5},
    {"ISO 2022 IR 166", Repertoire::Thai},
    {"ISO 2022 IR 13", Repertoire::Katakana},
    {"ISO 2022 IR 87", Repertoire::JisX0208},
    {"ISO 2022 IR 159", Repertoire::JisX0212},
    {"ISO 2022 IR 149", Repertoire::KsX1001},
    {"ISO 2022 IR 58", Repertoire::Gb2312},
    {"ISO 2022 58", Repertoire::Gb2312},
    {"ISO 2022 GBK", Repertoire::Gbk},
};

// Terms are at most 16 characters; a misspelt one may be somewhat longer.
constexpr std::size_t kLongestTerm = 64;

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` is `upper` (in capitals) with case ignored.
bool SameText(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Upper(text[i]) != upper[i]) return false;
    }
    return true;
}

const DefinedTerm* Defined(std::string_view term)
{
    for (const DefinedTerm& defined : kTerms) {
        if (SameText(term, defined.term)) return &defined;
    }
    return nullptr;
}

// The characters of the names that iconv_open takes, without its "//"
// suffixes.
bool IsCharsetName(std::string_view term)
{
    if (term.empty()) return false;
    for (char c : term) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '.' && c != ':' && c != '-') return false;
    }
    return true;
}

}  // namespace

TermMeaning MeaningOf(std::string_view term)
{
    if (term.size() > kLongestTerm) return {TermMeaning::Kind::Unknown};
    if (const DefinedTerm* defined = Defined(term)) return {TermMeaning::Kind::Set, defined->set};

    // pydicom's corrections: "ISO" and "IR" with anything but an underscore
    // between them are "ISO_IR" ("ISO IR 100", "ISO-IR 100"); "ISO", "2022"
    // and "IR" with other separators than single spaces are "ISO 2022 IR "
    // ("ISO 2022-IR 87", "ISO_2022_IR_87"). A corrected term that is still
    // not defined names nothing.
    std::string corrected;
    if (term.size() >= 6 && SameText(term.substr(0, 3), "ISO") && term[3] != '_' && SameText(term.substr(4, 2), "IR")) {
        corrected = "ISO_IR" + std::string(term.substr(6));
    } else if (term.size() >= 12 && SameText(term.substr(0, 3), "ISO") && term.substr(4, 4) == "2022" &&
               SameText(term.substr(9, 2), "IR") && !SameText(term.substr(0, 12), "ISO 2022 IR ")) {
        corrected = "ISO 2022 IR " + std::string(term.substr(12));
    } else {
        return {IsCharsetName(term) ? TermMeaning::Kind::Charset : TermMeaning::Kind::Unknown};
    }
    if (const DefinedTerm* defined = Defined(corrected)) return {TermMeaning::Kind::Set, defined->set};
    return {TermMeaning::Kind::Unknown};
}

}  // namespace vesk::detail
