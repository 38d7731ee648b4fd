// The two number readers: what they accept, the values they give and the one fault that escapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "quenmar/exceptions.h"
#include "read/number_reader.h"
#include "support/engine_text.h"

using namespace quenmar;
using test_support::Bits;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// "no", "raises <fault>", or the value read.
std::string Read(const std::string& Text, bool Pascal, char Separator = '.') {
    // The preset 12345 would show in the text if the reader accepted a literal without storing a
    // value.
    double value = 12345;
    try {
        if (!detail::ReadNumber(Text, Pascal, Separator, value)) return "no";
    } catch (const Exception& fault) {
        return "raises " + test_support::FaultText(fault);
    }
    char buffer[64];
    // Seventeen significant digits tell any two finite doubles apart, so comparing the texts
    // compares the values; infinity prints as inf.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// The same through TryReadNumber, which tells the fault without raising it.
std::string TryRead(const std::string& Text, bool Pascal, char Separator = '.') {
    double value = 12345;
    switch (detail::TryReadNumber(Text, Pascal, Separator, value)) {
        case detail::TReading::kNoLiteral:
            return "no";
        case detail::TReading::kRaises:
            return "raises EOverflow: Floating point overflow";
        default:
            break;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

}  // namespace

TEST(NumberReaders, ReadTheTableOfLiterals) {
    // Both columns use the dot as separator, so they differ by the readers' rules alone. The
    // fixed-dot reader refuses 1E, which the locale reader takes as 1; with E5 it is the other way
    // round, the missing mantissa giving 0. 1E400 raises in the first and is refused by the
    // second, while 1E6000 is infinity in the first.
    struct Case {
        std::string text, fixedDot, locale;
    } cases[] = {
        {"5", "5", "5"},
        {"+3", "3", "3"},
        {"-2", "-2", "-2"},
        {"5.", "5", "5"},
        {".5", "0.5", "0.5"},
        {".", "0", "0"},
        {"1E5", "100000", "100000"},
        {"1E-3", "0.001", "0.001"},
        {"2.5E1", "25", "25"},
        {"1e5", "100000", "100000"},
        {"1E", "no", "1"},
        {"1E+", "no", "1"},
        {"E5", "0", "no"},
        {"E+1", "0", "no"},
        {".E3", "0", "0"},
        {"1E400", "raises EOverflow: Floating point overflow", "no"},
        {"1E309", "raises EOverflow: Floating point overflow", "no"},
        {"1E6000", "inf", "no"},
        {"0E6000", "0", "no"},
        {"E6000", "0", "no"},
        {"-1E6000", "-inf", "no"},
        {"1E-6000", "0", "no"},
        {"1E-400", "0", "0"},
        {"1E-310", "9.9999999999999694e-311", "9.9999999999999694e-311"},
        {"1E499", "raises EOverflow: Floating point overflow", "no"},
        {"1E-499", "0", "0"},
        {"1,5", "no", "no"},
        {"PI", "3.1415926535897931", "3.1415926535897931"},
        {"-PI", "-3.1415926535897931", "-3.1415926535897931"},
        {"+PI", "no", "no"},
        {"", "no", "no"},
        {"+", "no", "no"},
        {"-", "no", "no"},
        {"1.2.3", "no", "no"},
        {"1E5.", "no", "no"},
        {"1X", "no", "no"},
        {"--5", "no", "no"},
        {"0.1", "0.10000000000000001", "0.10000000000000001"},
        {"1797693134862315708145274237317043567981E269", "1.7976931348623157e+308",
         "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.text, true), c.fixedDot) << "fixed-dot " << c.text;
        EXPECT_EQ(Read(c.text, false), c.locale) << "locale " << c.text;
        EXPECT_EQ(TryRead(c.text, true), c.fixedDot) << "fixed-dot, not raising " << c.text;
        EXPECT_EQ(TryRead(c.text, false), c.locale) << "locale, not raising " << c.text;
    }
}

TEST(NumberReaders, SaturateNonZeroValuesAtTheDecimalExponentAndRoundTheRest) {
    // The decimal exponent is the written one less the digits after the point; a value that a
    // long mantissa keeps within range is read as it stands, whatever that exponent.
    EXPECT_EQ(Read("0." + std::string(5200, '0') + "1E5200", true), "0.10000000000000001");
    // The decimal exponent is 5120 - 5120 = 0, so nothing saturates, but the value 10^5120 is
    // beyond a double and raises. The next case reaches 10^880 from the exponent -5120 and raises
    // in the same way.
    EXPECT_EQ(Read("1." + std::string(5120, '0') + "E5120", true),
              "raises EOverflow: Floating point overflow");
    EXPECT_EQ(Read("1" + std::string(6000, '0') + "E-5120", true),
              "raises EOverflow: Floating point overflow");
    // 5130 less ten digits gives 5120, where a non-zero value becomes infinity; 5119 in the next
    // case is one short of that and raises instead. Zero stays zero.
    EXPECT_EQ(Read("1." + std::string(10, '0') + "E5130", true), "inf");
    EXPECT_EQ(Read("1E5119", true), "raises EOverflow: Floating point overflow");
    EXPECT_EQ(Read("0E5119", true), "0");
    // The written exponent exceeds a signed 64-bit integer, so adding up its digits must not wrap
    // round.
    EXPECT_EQ(Read("1E99999999999999999999", true), "inf");
    EXPECT_EQ(Read("1E-99999999999999999999", true), "0");
    EXPECT_EQ(Read(std::string(309, '9'), true), "raises EOverflow: Floating point overflow");
    EXPECT_EQ(Read(std::string(309, '9'), false), "no");
    EXPECT_EQ(Read(std::string(400, '0') + "1", true), "1");
}

TEST(NumberReaders, RoundLongMantissasCorrectly) {
    // Halfway between 1 and its successor, then a digit beyond the first 780 that breaks the tie.
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    // The text is exactly 1 + 2^-53, a tie that goes to the even neighbour, 1. One non-zero digit
    // after 800 more zeros lifts it past the middle and up to 1 + 2^-52; the zeros alone leave the
    // tie.
    EXPECT_EQ(Read(halfway, true), "1");
    EXPECT_EQ(Read(halfway + std::string(800, '0') + "1", true), "1.0000000000000002");
    EXPECT_EQ(Read(halfway + std::string(800, '0'), true), "1");
}

// Literals of up to 15 digits with a decimal exponent within 22 take a shorter route; its values
// must be the correctly rounded ones, on both sides of those bounds and with either reader.
TEST(NumberReaders, ShortLiteralsRoundAsLongOnesDo) {
    std::mt19937_64 random(4711);
    for (int i = 0; i < 20000; ++i) {
        // Up to 17 digits here and written exponents from -26 to 26 below straddle both bounds.
        // Digits after the point lower the decimal exponent further: .123E-21 counts as 123 with
        // exponent -24, outside the shorter route.
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string mantissa;
        for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
        const int point = static_cast<int>(random() % (digits + 1));
        const int exponent = static_cast<int>(random() % 53) - 26;
        const std::string fixed = mantissa.substr(0, point) + "." + mantissa.substr(point) + "E" +
                                  std::to_string(exponent);
        // The reference is strtod, which takes the dot as decimal point only while the program's C
        // locale does, as it does at start-up.
        const double expected = std::strtod(fixed.c_str(), nullptr);
        double value = 0;
        ASSERT_TRUE(detail::ReadNumber(fixed, true, '.', value)) << fixed;
        EXPECT_EQ(Bits(value), Bits(expected)) << fixed;
        std::string local = fixed;
        // The dot stands after the first point digits, so point is also its index. The negative
        // form must give the same magnitude, and -0 for a mantissa of zeros, which comparing bits
        // checks.
        local[static_cast<std::size_t>(point)] = ',';
        ASSERT_TRUE(detail::ReadNumber("-" + local, false, ',', value)) << local;
        EXPECT_EQ(Bits(value), Bits(-expected)) << local;
    }
}

TEST(NumberReaders, PiHasItsExactBits) {
    double value = 0;
    ASSERT_TRUE(detail::ReadNumber("PI", true, '.', value));
    EXPECT_EQ(Bits(value), 0x400921FB54442D18u);
    ASSERT_TRUE(detail::ReadNumber("-PI", false, ',', value));
    EXPECT_EQ(Bits(value), 0xC00921FB54442D18u);
}

TEST(NumberReaders, NegativeZeroKeepsItsSign) {
    double value = 1;
    ASSERT_TRUE(detail::ReadNumber("-0", true, '.', value));
    // -0 equals 0 in a comparison, so the sign bit has to be asked for.
    EXPECT_TRUE(std::signbit(value));
}

TEST(NumberReaders, LocaleReaderTakesTheUsersSeparator) {
    // With a comma as separator the dot is no longer accepted, and a second comma is refused.
    // Spaces around the number do no harm.
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"1,5", "1.5"},  {",5", "0.5"},   {",", "0"},       {"1.5", "no"},
        {"1,5E1", "15"}, {"1,5,2", "no"}, {"1E5000", "no"}, {" 2 ", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text, false, ','), c.expected) << c.text;
}

TEST(NumberReaders, LocaleReaderStopsTakingExponentDigitsAtFiveHundred) {
    // The exponent grows digit by digit until it reaches 500. In 0500 that happens at the last
    // digit, and the value falls to 0; in 5000 it happens at the third, and the digit left over
    // makes the text no number. 49 stays below the limit.
    EXPECT_EQ(Read("1E-0500", false), "0");
    EXPECT_EQ(Read("1E-5000", false), "no");
    EXPECT_EQ(Read("1E-49", false), "9.9999999999999994e-50");
}
