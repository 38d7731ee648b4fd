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

// True when Text compares greater than a single blank byte by byte (unsigned): its first byte is
// above 32, or it is a blank followed by more.
bool IsFilled(std::string_view Text);

// True when Text holds any byte other than blanks and line breaks: the closing question asks to
// save such a worksheet.
bool HoldsWorksheetText(std::string_view Text);

// All bytes of the file at Path. Raises Exception "Cannot open file <Path>" when it cannot be read.
std::string ReadTaskFile(const std::string& Path);

// Writes Bytes as the whole file at Path, replacing it only once everything is written (a
// temporary file beside it, then a rename). Raises Exception "Cannot create file <Path>" when
// the file cannot be created and "Stream write error" when fewer bytes could be written.
void WriteTaskFile(const std::string& Path, std::string_view Bytes);

}  // namespace quenmar
