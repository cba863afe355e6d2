// The character sets of a data set's Specific Character Set (0008,0005),
// and the decoding of its text values to UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vesk {

// How a value's bytes are delimited, which decides where the ISO 2022 code
// extensions return to the first character set.
enum class TextKind {
    Values,      // SH, LO, UC and the other string VRs: values separated by backslashes
    Single,      // LT, ST, UT, UR: one value, in which a backslash is a character
    PersonName,  // PN: values, each of component groups ('=') of components ('^')
};

// A set is immutable once made, and so are the code tables it reads, which
// are built once per process: a set and its copies may be used by any number
// of threads at once. The sets without tables (GB18030, GBK, and a term that
// names an iconv character set) open an iconv descriptor per Append call.
class CCharacterSet {
public:
    // The default repertoire. Bytes above 0x7F, which it does not hold, are
    // read as ISO 8859-1, as files that leave (0008,0005) out mostly mean.
    CCharacterSet();
    ~CCharacterSet();
    CCharacterSet(const CCharacterSet&);
    CCharacterSet& operator=(const CCharacterSet&);
    CCharacterSet(CCharacterSet&&) noexcept;
    CCharacterSet& operator=(CCharacterSet&&) noexcept;

    // The set that a value of (0008,0005) names, as stored: terms separated
    // by backslashes, padding and case of the terms as files write them. The
    // first term's set is active at the start of each value; the others are
    // those that escape sequences may switch to. Terms are read as pydicom
    // reads them: its corrections of misspelt terms, and a first term that
    // is no defined one may be a character set's name that iconv knows. A
    // term that names no known set is read as the default repertoire; this
    // never fails.
    static CCharacterSet FromValue(std::string_view value);

    // Appends the UTF-8 text of one stored value (all its values, for
    // Values and PersonName) to `out`. A backslash that separates values
    // comes out as a backslash; one that is a byte of a two-byte character
    // separates nothing. Escape sequences of the named sets are dropped, and
    // the first set is active again after each delimiter and control
    // character. Bytes the set cannot decode come out as U+FFFD. Trailing
    // padding is kept: the caller drops it per value.
    void Append(std::string& out, std::string_view bytes, TextKind kind) const;
    std::string Decode(std::string_view bytes, TextKind kind) const
    {
        std::string out;
        Append(out, bytes, kind);
        return out;
    }

    // Whether this is the default repertoire (nothing named, or nothing known).
    bool IsDefault() const;

private:
    struct Repertoires;
    explicit CCharacterSet(std::shared_ptr<const Repertoires> repertoires);

    // Shared by copies: what the terms name never changes once read.
    std::shared_ptr<const Repertoires> repertoires_;
};

}  // namespace vesk
