#include "quenmar/worksheet/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quenmar {

namespace {

constexpr int kConvertedDigits = 18;
constexpr int kShownDigits = 15;

// Significant digits d1..dk (no trailing zeros) and N, for a value 0.d1d2..dk * 10^N.
struct TDecimal {
    std::string Digits;
    int N = 0;
};

// The magnitude to 18 significant digits rounded to nearest, then to 15 by the 16th digit
// (half-up). The two steps matter: ...4999996 rounds up to ...500 first and then up again.
TDecimal RoundMagnitude(double Magnitude) {
    // to_chars gives the exact decimal expansion rounded to the requested digits and ignores
    // the C locale, whose decimal point a host program may have changed.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, Magnitude,
                                      std::chars_format::scientific, kConvertedDigits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = text.find('e');

    std::string digits;
    for (const char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    TDecimal decimal;
    decimal.N = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;

    const bool roundUp = digits[kShownDigits] >= '5';
    digits.resize(kShownDigits);
    if (roundUp) {
        int i = kShownDigits - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // All fifteen digits were nines: the carry adds a digit in front.
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++decimal.N;
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    decimal.Digits = std::move(digits);
    return decimal;
}

}  // namespace

std::string FormatResult(double Value, char DecimalSeparator) {
    if (std::isnan(Value)) return "NAN";
    // The sign of an infinity is kept: -1E6000 is no positive number.
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    if (Value == 0) return "0";

    const TDecimal decimal = RoundMagnitude(std::fabs(Value));
    const std::string& d = decimal.Digits;
    const int k = static_cast<int>(d.size());
    const int n = decimal.N;

    std::string text = Value < 0 ? "-" : "";
    if (n > kShownDigits || n < -3) {
        text += d[0];
        if (k > 1) {
            text += DecimalSeparator;
            text.append(d, 1);
        }
        text += 'E';
        text += std::to_string(n - 1);  // carries its own "-", never a "+"
    } else if (n >= 1) {
        text.append(d, 0, static_cast<std::size_t>(std::min(k, n)));
        if (k < n) text.append(static_cast<std::size_t>(n - k), '0');
        if (k > n) {
            text += DecimalSeparator;
            text.append(d, static_cast<std::size_t>(n));
        }
    } else {
        text += '0';
        text += DecimalSeparator;
        text.append(static_cast<std::size_t>(-n), '0');
        text += d;
    }
    return text;
}

std::string ResultAsLiteral(double Value) {
    // The fixed-dot reader takes a literal beyond the double range as the infinity.
    if (std::isinf(Value)) return Value < 0 ? "-1E6000" : "1E6000";
    return FormatResult(Value, '.');
}

}  // namespace quenmar
