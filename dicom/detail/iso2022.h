// The ISO 2022 code extensions of a Specific Character Set: the escape
// sequences that designate another set to G0 or G1 within a value, and the
// return to the first set at the delimiters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vesk/dicom/character_set.h"
#include "vesk/dicom/detail/code_tables.h"

namespace vesk::detail {

class Iso2022Sets {
public:
    // The first term's set, active at the start of each value. Its G0 is
    // ASCII even for a two-byte G0 set, which an escape sequence invokes.
    explicit Iso2022Sets(Repertoire first);

    // A set that escape sequences may designate; that of ISO-IR 6 always is.
    // Its table is built now, so that Append never builds one.
    void Declare(Repertoire set);

    // Whether this reads as the default repertoire.
    bool IsDefault() const { return first_ == Repertoire::Ascii && declared_ == Bit(Repertoire::Ascii); }

    // Appends the UTF-8 text of `bytes`, which start in the first set.
    void Append(std::string& out, std::string_view bytes, TextKind kind) const;

private:
    struct State {
        const PairTable* g0 = nullptr;        // a two-byte set; null for ASCII
        const ByteTable* g1_bytes = nullptr;  // the upper half, or
        const PairTable* g1_pairs = nullptr;  // a two-byte set in 0xA1 to 0xFE
    };

    static std::uint32_t Bit(Repertoire set) { return std::uint32_t{1} << static_cast<unsigned>(set); }
    // The length of the escape sequence at the start of `bytes` once it has
    // designated its set in `state`; 0 for a sequence of no declared set.
    std::size_t Designate(std::string_view bytes, State& state) const;

    Repertoire first_;
    State initial_;
    std::uint32_t declared_;
};

}  // namespace vesk::detail
