#pragma once

#include <string>
#include <string_view>

namespace quenmar {

// The message shown when a command runs out of memory (std::bad_alloc).
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// The text the error display shows for Message: a "." is appended when the message is not empty
// and its last byte's code is above that of ".".
std::string ErrorDisplayText(std::string_view Message);

// Text with every CR LF pair and every lone CR turned into LF: the compiler breaks the lines of
// its messages with CR, which a message box or a terminal would run together.
std::string WithLineFeeds(std::string_view Text);

}  // namespace quenmar
