#include "read/number_reader.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "arithmetic/fault_policy.h"

namespace quenmar::detail {

namespace {

constexpr std::int64_t kSaturatedExponent = 5120;
// Far beyond any exponent that matters; keeps the arithmetic on written exponents in range.
constexpr std::int64_t kExponentCap = 1000000000;
// A double's halfway points need at most 768 significant digits; more only act as a sticky digit.
constexpr std::size_t kKeptDigits = 780;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A literal taken apart: its mantissa digits read as one integer, times ten to DecimalExponent.
struct TLiteral {
    bool Negative = false;
    std::string Digits;
    std::int64_t DecimalExponent = 0;
};

enum class TConversion { Finite, Infinite, OutOfRange };

// Mantissa times ten to Exponent, correctly rounded, for a mantissa below 10^15 and an exponent
// within 22: both factors are exact doubles, so the one multiplication or division rounds once.
double ExactlyRounded(std::uint64_t Mantissa, std::int64_t Exponent) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto exact = static_cast<double>(Mantissa);
    return Exponent >= 0 ? exact * kPowersOfTen[Exponent] : exact / kPowersOfTen[-Exponent];
}

// Converts with correct rounding. A non-zero mantissa with a decimal exponent of 5120 or more
// gives infinity; other values beyond the double range are OutOfRange. The saturation looks at
// the value, not at the exponent alone: a zero mantissa stays 0 under any exponent, and a long
// fraction such as 0.333... keeps its value however many digits push the exponent down.
TConversion Convert(const TLiteral& Literal, double& Value) {
    const double sign = Literal.Negative ? -1.0 : 1.0;
    const std::size_t first = Literal.Digits.find_first_not_of('0');
    if (first == std::string::npos) {
        Value = sign * 0.0;
        return TConversion::Finite;
    }
    if (Literal.DecimalExponent >= kSaturatedExponent) {
        Value = sign * std::numeric_limits<double>::infinity();
        return TConversion::Infinite;
    }
    const std::size_t significant = Literal.Digits.size() - first;
    // Up to 15 digits and ten to at most 22 round as the conversion below does.
    if (significant <= 15 && Literal.DecimalExponent >= -22 && Literal.DecimalExponent <= 22) {
        std::uint64_t mantissa = 0;
        for (std::size_t i = first; i < Literal.Digits.size(); ++i)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(Literal.Digits[i] - '0');
        Value = sign * ExactlyRounded(mantissa, Literal.DecimalExponent);
        return TConversion::Finite;
    }
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const std::int64_t magnitude = static_cast<std::int64_t>(significant) + Literal.DecimalExponent;
    if (magnitude > 309) return TConversion::OutOfRange;
    if (magnitude < -400) {
        Value = sign * 0.0;
        return TConversion::Finite;
    }
    std::string text = "0.";
    if (significant <= kKeptDigits) {
        text.append(Literal.Digits, first, std::string::npos);
    } else {
        text.append(Literal.Digits, first, kKeptDigits);
        if (Literal.Digits.find_first_not_of('0', first + kKeptDigits) != std::string::npos)
            text.push_back('1');
    }
    text += 'E';
    text += std::to_string(magnitude);
    double magnitudeValue = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitudeValue);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude > 0) return TConversion::OutOfRange;
        magnitudeValue = 0;  // too small even for a denormal
    }
    Value = sign * magnitudeValue;
    return TConversion::Finite;
}

std::int64_t AppendExponentDigit(std::int64_t Exponent, char Digit) {
    return Exponent >= kExponentCap ? Exponent : Exponent * 10 + (Digit - '0');
}

// Reads a leading "+" or "-" at Position into Literal.
void ReadSign(std::string_view Text, std::size_t& Position, TLiteral& Literal) {
    if (Position < Text.size() && (Text[Position] == '+' || Text[Position] == '-'))
        Literal.Negative = Text[Position++] == '-';
}

// Reads the mantissa's digits and, after Separator, its fraction digits into Literal, leaving
// Position after them; returns the number of fraction digits.
std::int64_t ReadMantissa(std::string_view Text, char Separator, std::size_t& Position,
                          TLiteral& Literal) {
    std::size_t& i = Position;
    for (; i < Text.size() && IsDigit(Text[i]); ++i) Literal.Digits += Text[i];
    std::int64_t fractionDigits = 0;
    if (i < Text.size() && Text[i] == Separator) {
        for (++i; i < Text.size() && IsDigit(Text[i]); ++i, ++fractionDigits)
            Literal.Digits += Text[i];
    }
    return fractionDigits;
}

// Reads the exponent letter and its sign; true when the letter is there.
bool ReadExponentStart(std::string_view Text, std::size_t& Position, bool& Negative) {
    if (Position >= Text.size() || (Text[Position] != 'E' && Text[Position] != 'e')) return false;
    ++Position;
    Negative = false;
    if (Position < Text.size() && (Text[Position] == '+' || Text[Position] == '-'))
        Negative = Text[Position++] == '-';
    return true;
}

// Reads an optional exponent (the letter, a sign, digits) at Position into Written, 0 when there
// is none; false when the letter has no digits after it.
bool ReadWrittenExponent(std::string_view Text, std::size_t& Position, std::int64_t& Written) {
    bool negative = false;
    if (!ReadExponentStart(Text, Position, negative)) return true;
    if (Position >= Text.size() || !IsDigit(Text[Position])) return false;
    for (; Position < Text.size() && IsDigit(Text[Position]); ++Position)
        Written = AppendExponentDigit(Written, Text[Position]);
    if (negative) Written = -Written;
    return true;
}

// The fixed-dot syntax read in one pass without keeping the digits: whether Text is a literal,
// and when it is one of at most 15 significant digits with a decimal exponent within 22, its
// value in Value and true in Done; otherwise Done is false and the full reader decides.
bool ReadShortFixedDotNumber(std::string_view Text, double& Value, bool& Done) {
    Done = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
    if (i >= Text.size()) return false;
    std::uint64_t mantissa = 0;
    std::int64_t significant = 0, fractionDigits = 0;
    auto take = [&](char Digit) {
        if (significant == 0 && Digit == '0') return;  // leading zeros are not significant
        if (++significant <= 15) mantissa = mantissa * 10 + static_cast<std::uint64_t>(Digit - '0');
    };
    for (; i < Text.size() && IsDigit(Text[i]); ++i) take(Text[i]);
    if (i < Text.size() && Text[i] == '.')
        for (++i; i < Text.size() && IsDigit(Text[i]); ++i, ++fractionDigits) take(Text[i]);
    std::int64_t written = 0;
    if (!ReadWrittenExponent(Text, i, written) || i != Text.size()) return false;
    const double sign = negative ? -1.0 : 1.0;
    const std::int64_t exponent = written - fractionDigits;
    if (significant == 0) {
        Value = sign * 0.0;
        Done = true;
    } else if (significant <= 15 && exponent >= -22 && exponent <= 22) {
        Value = sign * ExactlyRounded(mantissa, exponent);
        Done = true;
    }
    return true;
}

// The fixed-dot reader, a value beyond the double range reported as kRaises.
TReading ReadFixedDot(std::string_view Text, double& Value) {
    bool done = false;
    if (!ReadShortFixedDotNumber(Text, Value, done)) return TReading::kNoLiteral;
    if (done) return TReading::kValue;
    TLiteral literal;
    std::size_t i = 0;
    ReadSign(Text, i, literal);
    if (i >= Text.size()) return TReading::kNoLiteral;
    const std::int64_t fractionDigits = ReadMantissa(Text, '.', i, literal);
    std::int64_t written = 0;
    if (!ReadWrittenExponent(Text, i, written) || i != Text.size()) return TReading::kNoLiteral;
    literal.DecimalExponent = written - fractionDigits;
    return Convert(literal, Value) == TConversion::OutOfRange ? TReading::kRaises
                                                              : TReading::kValue;
}

}  // namespace

bool ReadFixedDotNumber(std::string_view Text, double& Value) {
    const TReading reading = ReadFixedDot(Text, Value);
    if (reading == TReading::kRaises) RaiseOverflow();
    return reading == TReading::kValue;
}

bool ReadLocaleNumber(std::string_view Text, char Separator, double& Value) {
    while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
    TLiteral literal;
    std::size_t i = 0;
    ReadSign(Text, i, literal);
    const std::size_t mantissaStart = i;
    const std::int64_t fractionDigits = ReadMantissa(Text, Separator, i, literal);
    if (i == mantissaStart) return false;  // neither a digit nor the separator
    std::int64_t written = 0;
    if (bool negativeExponent; ReadExponentStart(Text, i, negativeExponent)) {
        // Digits are taken only while the exponent is below 500; then the text must end.
        for (; i < Text.size() && IsDigit(Text[i]) && written < 500; ++i)
            written = written * 10 + (Text[i] - '0');
        if (negativeExponent) written = -written;
    }
    if (i != Text.size()) return false;
    literal.DecimalExponent = written - fractionDigits;
    double value = 0;
    if (Convert(literal, value) != TConversion::Finite) return false;
    Value = value;
    return true;
}

TReading TryReadNumber(std::string_view Text, bool PascalNumberformat, char Separator,
                       double& Value) {
    if (Text == "PI" || Text == "-PI") {
        // The double nearest to pi, 400921FB54442D18 hexadecimal.
        constexpr double kPi = 3.141592653589793;
        Value = Text[0] == '-' ? -kPi : kPi;
        return TReading::kValue;
    }
    if (PascalNumberformat) return ReadFixedDot(Text, Value);
    return ReadLocaleNumber(Text, Separator, Value) ? TReading::kValue : TReading::kNoLiteral;
}

bool ReadNumber(std::string_view Text, bool PascalNumberformat, char Separator, double& Value) {
    const TReading reading = TryReadNumber(Text, PascalNumberformat, Separator, Value);
    if (reading == TReading::kRaises) RaiseOverflow();
    return reading == TReading::kValue;
}

}  // namespace quenmar::detail
