// The numbers of the texts that values hold.
#pragma once

#include <optional>

namespace vesk {

// The decimal number at the start of `text`, after leading white space:
// optional sign, digits with an optional decimal point, optional exponent.
// The rest of the text is ignored; none without a number. Out-of-range
// magnitudes give infinity or 0.0, as a conversion of the full text would.
// The same in every locale.
std::optional<double> LeadingDecimal(const char* text);

// The same, 0.0 without a number: for a value that keeps its place in a list.
inline double ParseLeadingDecimal(const char* text)
{
    return LeadingDecimal(text).value_or(0.0);
}

}  // namespace vesk
