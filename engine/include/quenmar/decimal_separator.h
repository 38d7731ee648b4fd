#pragma once

namespace quenmar {

// The user's decimal separator, as named by the environment's locale ("." when it names none).
char ReadSystemDecimalSeparator();

// The process-wide decimal separator used by the locale number reader and the result format.
// It starts as ReadSystemDecimalSeparator(); a host calls SetDecimalSeparator when the user's
// settings change.
char DecimalSeparator();
void SetDecimalSeparator(char Separator);

}  // namespace quenmar
