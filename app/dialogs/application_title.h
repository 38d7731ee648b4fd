#pragma once

#include <string>
#include <string_view>

namespace quenmar {

// The application title of a program file: its name without the folder, cut before the first
// ".", first character as it stands and every further one in lower case. The error box shows it.
std::string ApplicationTitle(std::string_view ProgramPath);

}  // namespace quenmar
