#pragma once

#include <string_view>

namespace quenmar {

// True when Text compares greater than a single blank byte by byte (unsigned): its first byte is
// above 32, or it is a blank followed by more. Save asks for a path when the file name is not.
bool IsFilled(std::string_view Text);

// True when Text holds any byte other than blanks and line breaks: the closing question asks to
// save such a worksheet.
bool HoldsWorksheetText(std::string_view Text);

}  // namespace quenmar
