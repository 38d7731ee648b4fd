#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quenmar/exceptions.h"

namespace quenmar {

// The message shown when a command runs out of memory (std::bad_alloc).
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// The most characters of a term that a message shows; a longer one is cut there.
inline constexpr std::size_t kLongestShownTerm = 200;
// What follows a term that was cut: "…" (U+2026) in UTF-8.
inline constexpr std::string_view kCutTermMark = "\xE2\x80\xA6";

// The message of Error as a worksheet shows it: every term a syntax error or a bad name quotes
// cut to its first kLongestShownTerm characters followed by kCutTermMark, every other message
// whole. Error.Message itself stays whole for programs that embed the engine.
std::string ShownMessage(const Exception& Error);

// The text the error display shows for Message: a "." is appended when the message is not empty
// and its last byte's code is above that of ".".
std::string ErrorDisplayText(std::string_view Message);

// Text with every CR LF pair and every lone CR turned into LF: the compiler breaks the lines of
// its messages with CR, which a message box or a terminal would run together.
std::string WithLineFeeds(std::string_view Text);

}  // namespace quenmar
