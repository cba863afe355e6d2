// The numbers of the window texts (leading decimal, truncation to 32 bits)
// and the centre slider's range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "vesk/dicom/value_text.h"
#include "vesk/image/slider_range.h"
#include "vesk/image/window_text.h"

namespace {

using vesk::ParseLeadingDecimal;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ParseLeadingDecimalTest, LongestDecimalPrefix)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"40", 40.0},
        {"40\\80", 40.0},  // the first of several values
        {"400\\800", 400.0},
        {"  \t\r\n\v\f-12.5xyz", -12.5},
        {"+7", 7.0},
        {"127.9", 127.9},
        {"-0.5", -0.5},
        {"-100.7 ", -100.7},
        {".5", 0.5},
        {"-.25", -0.25},
        {"5.", 5.0},
        {"0.1", 0.1},
        {"00012", 12.0},
        {"1e3", 1000.0},
        {"1E+2", 100.0},
        {"2.5e-1", 0.25},
        {"+.5e1", 5.0},
        {"1e0000000000000000000003", 1000.0},
        {"1e", 1.0},  // an exponent needs digits
        {"1e+", 1.0},
        {"3ex", 3.0},
        {"1 2", 1.0},
        {"1,5", 1.0},   // no locale's decimal comma
        {"0x10", 0.0},  // no hexadecimal
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e99999999999", kInf},
        {"0.0001e312", 1e308},
        {"0e99999", 0.0},
        {"1e-400", 0.0},
        {"1e-99999999999", 0.0},
        // No number at all.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {".", std::nullopt},
        {"-.e5", std::nullopt},
        {"+-5", std::nullopt},
        {"e5", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vesk::LeadingDecimal(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(ParseLeadingDecimal(c.text), c.expected.value_or(0.0)) << '"' << c.text << '"';
    }
}

// For plain decimal texts the result is what strtod makes of the whole text,
// to the last bit, at the edges of the double range as well.
TEST(ParseLeadingDecimalTest, AgreesWithStrtodOnDecimalTexts)
{
    const char* texts[] = {"0",
                           "-0",
                           "3.14159265358979323846",
                           "  1.0000000000000002",
                           "123456789012345678901234567890",
                           "9007199254740993",
                           "2147483647.5",
                           "-2147483648.9",
                           "4.9406564584124654e-324",
                           "2e-324",
                           "1e-320",
                           "2.2250738585072011e-308",
                           "1.7976931348623157e308",
                           "1.7976931348623159e308",
                           "100000000000000000000000000000000000e-350",
                           "0.000000000000000000001e330",
                           "123.456e-2xyz",
                           "-9.999e+307",
                           "1e308",
                           "1e309",
                           "-1e309 "};
    for (const char* text : texts) {
        EXPECT_EQ(ParseLeadingDecimal(text), std::strtod(text, nullptr)) << '"' << text << '"';
    }
    // Magnitudes that only many digits decide; Z stands for 400 zeros.
    const std::string zeros(400, '0');
    struct Long {
        const char* name;
        std::string text;
    };
    const Long longs[] = {
        {"1Ze-1 (1e399)", "1" + zeros + "e-1"},
        {"0.Z1e5 (1e-396)", "0." + zeros + "1e5"},
        {"-0.Z1e2 (-1e-399)", "-0." + zeros + "1e2"},
        {"0.Z5e800 (5e399)", "0." + zeros + "5e800"},
        {"0.Z1e80 (1e-321, subnormal)", "0." + zeros + "1e80"},
    };
    for (const Long& l : longs) {
        EXPECT_EQ(ParseLeadingDecimal(l.text.c_str()), std::strtod(l.text.c_str(), nullptr)) << l.name;
    }
}

TEST(TruncateToInt32Test, TowardZeroAndSaturating)
{
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {127.9, 127},
        {-0.5, 0},
        {-100.7, -100},
        {0.0, 0},
        {-0.0, 0},
        {0.999999, 0},
        {2147483646.9, 2147483646},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e300, INT_MAX},
        {kInf, INT_MAX},
        {-2147483647.9, -2147483647},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {-1e300, INT_MIN},
        {-kInf, INT_MIN},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(vesk::TruncateToInt32(c.value), c.expected) << c.value;
}

// Text to integer, as the loader uses them for the window.
TEST(TruncateToInt32Test, OfWindowTexts)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    for (const Case& c :
         {Case{"1e400", INT_MAX}, Case{"-1e400", INT_MIN}, Case{"3e9", INT_MAX}, Case{"-3e9", INT_MIN}, Case{"nan", 0},
          Case{"-", 0}, Case{"", 0}, Case{"127.9", 127}, Case{"-0.5", 0}, Case{"-100.7", -100}, Case{"40\\80", 40}}) {
        EXPECT_EQ(vesk::TruncateToInt32(ParseLeadingDecimal(c.text)), c.expected) << '"' << c.text << '"';
    }
}

TEST(SliderRangeTest, EverySampleValueOfTheBitsStored)
{
    struct Case {
        int bits_stored;
        bool is_signed;
        int minimum, maximum;
    };
    const Case cases[] = {
        {8, false, 0, 255},
        {8, true, -128, 127},
        {12, false, 0, 4095},
        {12, true, -2048, 2047},
        {16, false, 0, 65535},
        {16, true, -32768, 32767},
        {1, false, 0, 1},
        {1, true, -1, 0},
        // Outside 1..16: the nearest of the two.
        {0, false, 0, 1},
        {0, true, -1, 0},
        {-5, true, -1, 0},
        {INT_MIN, false, 0, 1},
        {17, false, 0, 65535},
        {31, true, -32768, 32767},
        {32, false, 0, 65535},
        {40, true, -32768, 32767},
        {INT_MAX, false, 0, 65535},
    };
    for (const Case& c : cases) {
        const vesk::SliderRange range = vesk::ComputeSliderRange(c.bits_stored, c.is_signed);
        EXPECT_EQ(range.minimum, c.minimum) << c.bits_stored << (c.is_signed ? " signed" : " unsigned");
        EXPECT_EQ(range.maximum, c.maximum) << c.bits_stored << (c.is_signed ? " signed" : " unsigned");
    }
}

}  // namespace
