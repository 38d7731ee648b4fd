#pragma once

#include <string_view>

namespace quenmar::detail {

// The fixed-dot reader: [sign] digits [. digits] [E [sign] digits], every part but the exponent's
// digits optional, at least one character after the sign. A non-zero mantissa with a decimal
// exponent of 5120 or more is infinity, a zero mantissa is 0 whatever its exponent; any other
// value beyond the double range raises EOverflow, one below it is 0.
bool ReadFixedDotNumber(std::string_view Text, double& Value);

// The locale reader: [sign] digits [Separator digits], with a digit or the separator before an
// optional exponent whose digits may be missing. Refuses, without raising, every text it cannot
// read and every value beyond the double range.
bool ReadLocaleNumber(std::string_view Text, char Separator, double& Value);

// "PI" and "-PI", then the reader the number format chooses.
bool ReadNumber(std::string_view Text, bool PascalNumberformat, char Separator, double& Value);

// What ReadNumber makes of Text, told without raising: the recogniser asks this of many pieces
// while it looks for literals that would raise, and a thrown fault costs far more than a reading.
enum class TReading { kNoLiteral, kValue, kRaises };
TReading TryReadNumber(std::string_view Text, bool PascalNumberformat, char Separator,
                       double& Value);

}  // namespace quenmar::detail
