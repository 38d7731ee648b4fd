#pragma once

#include <cstddef>
#include <string_view>

#include "quenmar/exceptions.h"

// Where the compile errors lie (Exception::Position). Only asked once compiling failed, so none
// of this costs a compile that succeeds.
namespace quenmar::detail {

// The first run of blanks in Text; the text holds one.
TTextPiece FirstBlankRun(std::string_view Text);

// The first bracket of Text that has no partner; the brackets do not balance.
TTextPiece FirstUnpairedBracket(std::string_view Text);

// The first literal of a prepared text whose reading raises Fault as the recogniser raises it:
// EOverflow for a fixed-dot literal beyond the double range, EInvalidOp for a literal exponent
// of "^" whose integer part does not fit 32 bits. False when there is none.
bool FindFaultingLiteral(std::string_view Text, const EMathError& Fault, bool PascalNumberformat,
                         char Separator, TTextPiece& Literal);

}  // namespace quenmar::detail
