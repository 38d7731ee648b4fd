#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quenmar/parser.h"

namespace quenmar {

// A copy of Line without every byte of code 32 or less (blanks, tabs, control characters).
std::string StripBlanks(std::string_view Line);

// Cuts Line just before its first colon; when a blank stands right before that colon, it goes too.
std::string CutResult(std::string_view Line);
// The length of CutResult(Line).
std::size_t CutResultLength(std::string_view Line);

// Whether Line is a comment: its first byte after blanks is "/". Compute leaves it whole.
bool IsComment(std::string_view Line);

// The Compute command over the worksheet's lines, in place: leaves comments (first character
// after blanks "/") whole, cuts old results from every other line, skips empty lines, evaluates
// expressions and assignments with Parser, and appends " : " and the value in the result format
// with DecimalSeparator. A failing line ends the command: Lines stay as the command left them,
// *FailedLine (when given) receives that line's index, and the line's error (std::bad_alloc
// included, wherever on the line memory ran out) is raised unchanged.
void ComputeWorksheet(std::vector<std::string>& Lines, TParser& Parser, char DecimalSeparator,
                      std::size_t* FailedLine = nullptr);

}  // namespace quenmar
