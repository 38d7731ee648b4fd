#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// Task files are 8-bit text, one byte one character, lines separated by CR LF.

// Every CR LF, lone LF and lone CR of Bytes becomes CR LF; every other byte stays as it is.
std::string NormaliseLineBreaks(std::string_view Bytes);

// The lines of Text, broken at CR LF, lone LF and lone CR. A final break starts no extra line;
// *EndsWithBreak (when given) tells whether there was one. An empty text has no lines.
std::vector<std::string> SplitLines(std::string_view Text, bool* EndsWithBreak = nullptr);

// Lines joined by CR LF, with a CR LF after the last line only when TrailingBreak is set.
std::string JoinLines(const std::vector<std::string>& Lines, bool TrailingBreak);

}  // namespace quenmar
