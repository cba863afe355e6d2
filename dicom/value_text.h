// The numbers of the texts that values hold.
#pragma once

namespace vesk {

// The decimal number at the start of `text`, after leading white space:
// optional sign, digits with an optional decimal point, optional exponent.
// The rest of the text is ignored; no number gives 0.0. Out-of-range
// magnitudes give infinity or 0.0, as a conversion of the full text would.
// The same in every locale.
double ParseLeadingDecimal(const char* text);

}  // namespace vesk
