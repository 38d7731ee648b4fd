#pragma once

#include <string>

namespace quenmar {

// A result in the worksheet's general format: at most 15 significant digits, scientific form from
// 1E15 up and below 0.0001, "0" for both zeros, "INF" and "-INF" for the infinities.
std::string FormatResult(double Value, char DecimalSeparator);

}  // namespace quenmar
