#pragma once

namespace quenmar {

// The user's decimal separator, as named by the environment's locale: "." when it names none or
// one that is not a single Latin-1 character. Raises nothing: a locale the system does not know
// gives ".".
char ReadSystemDecimalSeparator();

// The process-wide decimal separator used by the locale number reader and the result format;
// it starts as ReadSystemDecimalSeparator(). Raises nothing.
char DecimalSeparator();
// Replaces that separator for later compiles and results; a host calls it when the user's
// settings change. Raises nothing.
void SetDecimalSeparator(char Separator);

}  // namespace quenmar
