#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenmar {

// What one run of quenmar-compute was asked to do.
struct TCommandLine {
    enum class TInput { File, StandardInput, Lines };
    TInput Input = TInput::StandardInput;
    std::string Path;                // the FILE argument, for TInput::File
    std::vector<std::string> Lines;  // the -e lines, for TInput::Lines
    bool InPlace = false;
    bool Help = false;
};

// The run that Arguments (without the program name) ask for; no value when they are not valid.
std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& Arguments);

extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace quenmar
