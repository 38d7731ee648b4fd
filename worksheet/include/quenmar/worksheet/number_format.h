#pragma once

#include <string>

namespace quenmar {

// A result in the worksheet's general format: at most 15 significant digits, scientific form from
// 1E15 up and below 0.0001, "0" for both zeros, "INF" and "-INF" for the infinities.
std::string FormatResult(double Value, char DecimalSeparator);

// A result as a literal the engine reads back: the result format with the decimal point, and
// "1E6000" and "-1E6000" for the infinities.
std::string ResultAsLiteral(double Value);

}  // namespace quenmar
