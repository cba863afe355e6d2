#include "vesk/dicom/value_text.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace vesk {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> LeadingDecimal(const char* text)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    // Find the longest prefix that is a number; from_chars then converts it
    // the same in every locale.
    const char* start = p;
    std::int64_t leading_digits = 0;  // integer digits after leading zeros
    std::int64_t fraction_zeros = 0;  // zeros after the point before the first nonzero digit
    bool any_digit = false;
    while (IsDigit(*p)) {
        if (*p != '0' || leading_digits) ++leading_digits;
        any_digit = true;
        ++p;
    }
    if (*p == '.') {
        const char* q = p + 1;
        bool nonzero = leading_digits > 0;
        while (IsDigit(*q)) {
            nonzero = nonzero || *q != '0';
            if (!nonzero) ++fraction_zeros;
            any_digit = true;
            ++q;
        }
        if (any_digit) p = q;
    }
    if (!any_digit) return std::nullopt;
    std::int64_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (*q == '+' || *q == '-') exponent_negative = *q++ == '-';
        if (IsDigit(*q)) {
            while (IsDigit(*q)) {
                if (exponent < 1000000000000000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exponent_negative) exponent = -exponent;
            p = q;
        }
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(start, p, value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide by the magnitude.
        value = leading_digits - fraction_zeros + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

}  // namespace vesk
