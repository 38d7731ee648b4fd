#pragma once

namespace quenmar {

// The user's decimal separator, as named by the environment's locale: "." when it names none or
// one that is not a single Latin-1 character; a locale the system does not know also
// gives ".".
char ReadSystemDecimalSeparator() noexcept;

// The process-wide decimal separator used by the locale number reader and the result format;
// it starts as ReadSystemDecimalSeparator().
char DecimalSeparator() noexcept;
// Replaces that separator for later compiles and results; a host calls it when the user's
// settings change.
void SetDecimalSeparator(char Separator) noexcept;

}  // namespace quenmar
