// Element values as a person reads them: names from the dictionary, text
// decoded by the data set's character set, numbers as numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vesk/dicom/character_set.h"
#include "vesk/dicom/element.h"

namespace vesk {

// The character set of the list that begins at `head`: the one its own
// Specific Character Set (0008,0005) names, else `inherited`, that of the
// list holding its sequence (the default repertoire for the root list).
CCharacterSet CharacterSetOf(const CElement& head, const CCharacterSet& inherited);

// The tag's name: the dictionary's, "Group Length" for an element 0000 it
// does not name, "Private" in an odd group, else "Unknown Tag". Lives as
// long as the program.
const char* TagName(std::uint16_t group, std::uint16_t element);

// The element's VR as its two letters, a later VR by its own.
const char* VRLetters(const CElement& element);

// How many values the element holds: those between backslashes of a string
// (0 when it is empty; always 1 for LT, ST, UT and UR), the numbers of a
// binary VR, 1 for a sequence and for OB, OW and UN bytes. The set decides
// which bytes are backslashes in a text VR.
std::size_t ValueMultiplicity(const CElement& element, const CCharacterSet& set);

// The values of a string VR, each without its padding; the text VRs (SH,
// LO, ST, LT, UT, PN, UC) decoded by `set`, the others read in the default
// repertoire. Empty for other VRs.
std::vector<std::string> TextValues(const CElement& element, const CCharacterSet& set);

// A person name's three component groups, each still holding its '^'
// separated components.
struct PersonName {
    std::string alphabetic;
    std::string ideographic;
    std::string phonetic;
};
std::vector<PersonName> PersonNames(const CElement& element, const CCharacterSet& set);

// The numbers of DS and IS values (a value that holds none gives 0) and of
// the binary number VRs (US, SS, UL, SL, FL, FD, OD, OF, OL, OV, SV, UV), in
// the value's byte order; AT gives each tag as group << 16 | element.
std::vector<double> NumberValues(const CElement& element);
// The same as integers, for IS and the integer VRs; OV and UV values above
// the range of int64 wrap, as their bit patterns.
std::vector<std::int64_t> IntegerValues(const CElement& element);

// How much of a value one line shows.
struct TextLimits {
    std::size_t values = 64;
    std::size_t characters = 256;
};
// Appends the value as one line of text: string values joined by
// backslashes, control characters as their visible pictures (U+2400 on),
// numbers in decimal, AT values as (gggg,eeee); OB, OW, UN and pixel data
// as their length in bytes; nothing for a sequence. A value cut at the
// limits ends with "…". Fails, appending nothing, when the file no longer
// holds the part of the value the line shows.
CResult AppendValueLine(std::string& out, const CElement& element, const CCharacterSet& set, TextLimits limits = {});
// The same line; empty when the value cannot be read.
std::string ValueLine(const CElement& element, const CCharacterSet& set, TextLimits limits = {});

}  // namespace vesk
