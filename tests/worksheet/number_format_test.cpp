// The result format: 18 digits rounded to nearest, then half-up at the 16th, general form.
#include "quenmar/worksheet/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using quenmar::FormatResult;

namespace {

struct Case {
    double value;
    const char* text;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(ResultFormat, WritesTheDocumentedExamples) {
    const Case cases[] = {
        {2.288435374475382, "2.28843537447538"},
        {100, "100"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {2.718281828459045, "2.71828182845905"},
        {1.4142135623730951, "1.4142135623731"},
        {123456789012345.0, "123456789012345"},
        {1E15, "1E15"},
        {12345678901234567.0, "1.23456789012346E16"},
        {0.0001, "0.0001"},
        {0.00001234, "1.234E-5"},
        {-2.5E20, "-2.5E20"},
        {-1E-10, "-1E-10"},
        {-0.0, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatResult(c.value, '.'), c.text) << c.text;
}

TEST(ResultFormat, CarriesThroughAllNinesIntoANewLeadingDigit) {
    const Case cases[] = {
        // 999999999999999.875: the carry makes sixteen digits, so the scientific form.
        {999999999999999.9, "1E15"},
        {-999999999999999.9, "-1E15"},
        // 999999999999999.375: the 16th digit is 3, so the fifteen nines stay.
        {999999999999999.4, "999999999999999"},
        // 9.99999999999999506E-5 rounds up to 1E-4, which is shown in fixed form.
        {0.00009999999999999995, "0.0001"},
        {0.00009999999999999999, "0.0001"},
        // 9.99999999999998964E-5: the 16th digit 8 rounds the last nine up into ...999, no carry.
        {0.0000999999999999999, "9.99999999999999E-5"},
        {99.99999999999999, "100"},
        {0.9999999999999999, "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatResult(c.value, '.'), c.text) << c.text;
}

TEST(ResultFormat, RoundsTwiceFirstToEighteenDigitsThenAtTheSixteenth) {
    const Case cases[] = {
        // Exactly 2.42107249376944499985...: 18 digits give ...44500, whose 16th digit rounds
        // up; rounding the exact value straight to 15 digits would keep ...944.
        {2.421072493769445, "2.42107249376945"},
        // 1.38098425650056499947...: the same double rounding.
        {1.380984256500565, "1.38098425650057"},
        // 7.12385711966099499647...: likewise, with a carry through the 9s.
        {7.123857119660995, "7.123857119661"},
        // 8.69111897686806500473...: above the half already.
        {8.691118976868065, "8.69111897686807"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatResult(c.value, '.'), c.text) << c.text;
}

TEST(ResultFormat, SwitchesToScientificFormOutsideFixedRange) {
    const Case cases[] = {
        {999999999999999.0, "999999999999999"},
        {1E14, "100000000000000"},
        {1E16, "1E16"},
        {1.5E15, "1.5E15"},
        {0.00012345, "0.00012345"},
        {0.000099, "9.9E-5"},
        {0.001, "0.001"},
        {0.5, "0.5"},
        {1, "1"},
        {-7, "-7"},
        {120, "120"},
        {1234.5, "1234.5"},
        {1E100, "1E100"},
        {1.7976931348623157E308, "1.79769313486232E308"},
        {2.2250738585072014E-308, "2.2250738585072E-308"},
        // The smallest denormal: its 18 digits are 4.94065645841246544.
        {4.9406564584124654E-324, "4.94065645841247E-324"},
        {-1E-5, "-1E-5"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatResult(c.value, '.'), c.text) << c.text;
}

TEST(ResultFormat, WritesZerosAndNaNWithoutSignAndInfinitiesWithTheirSign) {
    EXPECT_EQ(FormatResult(0.0, '.'), "0");
    EXPECT_EQ(FormatResult(-0.0, ','), "0");
    EXPECT_EQ(FormatResult(kInf, '.'), "INF");
    EXPECT_EQ(FormatResult(-kInf, '.'), "-INF");
    EXPECT_EQ(FormatResult(std::numeric_limits<double>::quiet_NaN(), '.'), "NAN");
    EXPECT_EQ(FormatResult(-std::numeric_limits<double>::quiet_NaN(), '.'), "NAN");
}

TEST(ResultFormat, UsesTheGivenDecimalSeparatorInEveryForm) {
    const Case cases[] = {
        {2.288435374475382, "2,28843537447538"},
        {0.0001, "0,0001"},
        {-2.5E20, "-2,5E20"},
        {0.00001234, "1,234E-5"},
        {100, "100"},
        {1E15, "1E15"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatResult(c.value, ','), c.text) << c.text;
}
