#include "vesk/dicom/character_set.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "vesk/dicom/detail/charset_terms.h"
#include "vesk/dicom/detail/code_tables.h"
#include "vesk/dicom/detail/iconv_text.h"
#include "vesk/dicom/detail/iso2022.h"
#include "vesk/dicom/detail/utf8.h"

namespace vesk {

using detail::Repertoire;
using detail::TermMeaning;

struct CCharacterSet::Repertoires {
    enum class Mode {
        Iso2022,  // the sets with tables, and their code extensions
        Utf8,
        Iconv,  // a set without code extensions that iconv decodes
    };

    explicit Repertoires(Repertoire first) : iso2022(first) {}

    Mode mode = Mode::Iso2022;
    detail::Iso2022Sets iso2022;
    std::string charset;  // for Iconv, iconv's name of the set
    // Whether bytes below 0x80 other than ESC are ASCII, whatever comes
    // before them.
    bool ascii_below_80 = true;
};

namespace {

// Without the spaces around it, and the NULs that some files pad with.
std::string_view Trimmed(std::string_view term)
{
    const std::size_t begin = term.find_first_not_of(std::string_view(" \0", 2));
    if (begin == std::string_view::npos) return {};
    return term.substr(begin, term.find_last_not_of(std::string_view(" \0", 2)) - begin + 1);
}

bool IsStandAlone(Repertoire set)
{
    return set == Repertoire::Utf8 || set == Repertoire::Gb18030 || set == Repertoire::Gbk;
}

}  // namespace

CCharacterSet::CCharacterSet() = default;
CCharacterSet::~CCharacterSet() = default;
CCharacterSet::CCharacterSet(const CCharacterSet&) = default;
CCharacterSet& CCharacterSet::operator=(const CCharacterSet&) = default;
CCharacterSet::CCharacterSet(CCharacterSet&&) noexcept = default;
CCharacterSet& CCharacterSet::operator=(CCharacterSet&&) noexcept = default;
CCharacterSet::CCharacterSet(std::shared_ptr<const Repertoires> repertoires) : repertoires_(std::move(repertoires))
{
}

CCharacterSet CCharacterSet::FromValue(std::string_view value)
{
    const std::size_t first_end = value.find('\\');
    const std::string_view first = Trimmed(value.substr(0, first_end));
    const TermMeaning meaning = first.empty() ? TermMeaning{TermMeaning::Kind::Set} : detail::MeaningOf(first);

    if (meaning.kind == TermMeaning::Kind::Charset) {
        // A name that pydicom would pass to Python's codecs, and iconv knows.
        std::string charset(first);
        if (!detail::IconvDecodes(charset)) return CCharacterSet();
        auto repertoires = std::make_shared<Repertoires>(Repertoire::Ascii);
        repertoires->mode = Repertoires::Mode::Iconv;
        repertoires->charset = std::move(charset);
        repertoires->ascii_below_80 = false;
        return CCharacterSet(std::move(repertoires));
    }
    const Repertoire set = meaning.kind == TermMeaning::Kind::Set ? meaning.set : Repertoire::Ascii;
    auto repertoires = std::make_shared<Repertoires>(set);
    // The sets that allow no code extensions ignore the other terms.
    if (set == Repertoire::Utf8) {
        repertoires->mode = Repertoires::Mode::Utf8;
        return CCharacterSet(std::move(repertoires));
    }
    if (set == Repertoire::Gb18030 || set == Repertoire::Gbk) {
        repertoires->mode = Repertoires::Mode::Iconv;
        repertoires->charset = set == Repertoire::Gb18030 ? "GB18030" : "GBK";
        return CCharacterSet(std::move(repertoires));
    }

    // The other terms name the sets that escape sequences may switch to;
    // unknown terms, and those of sets that allow no code extensions, name
    // none.
    std::size_t at = first_end;
    while (at != std::string_view::npos) {
        const std::size_t begin = at + 1;
        at = value.find('\\', begin);
        const std::string_view term = Trimmed(value.substr(begin, at == std::string_view::npos ? at : at - begin));
        const TermMeaning other = detail::MeaningOf(term);
        if (other.kind == TermMeaning::Kind::Set && !IsStandAlone(other.set)) repertoires->iso2022.Declare(other.set);
    }
    if (repertoires->iso2022.IsDefault()) return CCharacterSet();
    return CCharacterSet(std::move(repertoires));
}

void CCharacterSet::Append(std::string& out, std::string_view bytes, TextKind kind) const
{
    static const Repertoires default_repertoire(Repertoire::Ascii);
    const Repertoires& repertoires = repertoires_ ? *repertoires_ : default_repertoire;
    // What is ASCII up to the first byte that may be something else is
    // copied as it is: all of most values.
    std::size_t plain = 0;
    if (repertoires.ascii_below_80) {
        while (plain < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[plain]);
            if (c >= 0x80 || c == 0x1B) break;
            ++plain;
        }
        out.append(bytes.data(), plain);
        if (plain == bytes.size()) return;
    }
    // The first set is active after the ASCII as before it.
    const std::string_view rest = bytes.substr(plain);
    switch (repertoires.mode) {
    case Repertoires::Mode::Iso2022: repertoires.iso2022.Append(out, rest, kind); break;
    case Repertoires::Mode::Utf8: detail::AppendUtf8(out, rest); break;
    case Repertoires::Mode::Iconv: detail::AppendThroughIconv(out, rest, repertoires.charset); break;
    }
}

bool CCharacterSet::IsDefault() const
{
    return !repertoires_;
}

}  // namespace vesk
