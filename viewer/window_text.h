// The numbers of the window centre and width texts.
#pragma once

#include <cstdint>

// The decimal number at the start of `text`, after leading white space:
// optional sign, digits with an optional decimal point, optional exponent.
// The rest of the text is ignored; no number gives 0.0. Out-of-range
// magnitudes give infinity or 0.0, as a conversion of the full text would.
double ParseLeadingDecimal(const char* text);

// Truncates toward zero; values beyond the 32-bit range saturate.
std::int32_t TruncateToInt32(double value);
