#pragma once

#include <string>
#include <string_view>

namespace quenmar {

// The message shown when a command runs out of memory (std::bad_alloc).
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// The text the error display shows for Message: a "." is appended when the message is not empty
// and its last byte's code is above that of ".".
std::string ErrorDisplayText(std::string_view Message);

// The application title of a program file: its name without the folder, cut before the first
// ".", first character as it stands and every further one in lower case.
std::string ApplicationTitle(std::string_view ProgramPath);

}  // namespace quenmar
