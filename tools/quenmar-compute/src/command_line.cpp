/*
 * Turns the argument list into a TCommandLine, or into no value when the arguments do not fit
 * together. One pass from left to right fills in the fields, and takeFile handles the single
 * operand. Rules that span several arguments are checked after the pass, because options and FILE
 * may come in any order.
 */
#include "command_line.h"

namespace quenmar {

const char* const kUsage =
    "usage: quenmar-compute [--in-place] [FILE | -]  or  quenmar-compute -e LINE [-e LINE ...]\n";

// The exit statuses listed here restate the constants in main.cpp, so both change together.
const char* const kHelp =
    "usage: quenmar-compute [--in-place] [FILE | -]\n"
    "       quenmar-compute -e LINE [-e LINE ...]\n"
    "\n"
    "Computes a worksheet as the window's Compute command does in a fresh run: every line that\n"
    "is not empty or a comment (\"/\") is evaluated, an assignment \"name=expression\" stores its\n"
    "value, and \" : \" with the value is appended to the line. Old results are replaced.\n"
    "\n"
    "  FILE         a task file; line breaks may be CR LF, LF or CR\n"
    "  -            read the worksheet from standard input (also when no FILE is given)\n"
    "  -e LINE      one worksheet line, or one per line break it holds; repeat for more\n"
    "  --in-place   also write the result back to FILE as a task file (CR LF line breaks)\n"
    "  --           end of options: the next argument is FILE, even if it starts with \"-\"\n"
    "  --help       show this text\n"
    "\n"
    "The worksheet as computed goes to standard output, one line per LF. A line that fails stops\n"
    "the computation; the whole worksheet is still written, and standard error gets one record\n"
    "NAME:LINE: MESSAGE, where NAME is FILE, \"-\" for standard input or \"-e\".\n"
    "Results use the decimal separator of the locale (LC_ALL, LC_NUMERIC, LANG).\n"
    "\n"
    "Exit status: 0 when every line was computed, 1 when a line failed, 2 when a file could\n"
    "not be read or written (or changed while the command ran) or the command line is not\n"
    "valid. FILE and standard input are read up to 1 GB.\n";

std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCommandLine command;
    bool haveFile = false;
    bool optionsEnded = false;
    const auto takeFile = [&](const std::string& Argument) {
        // A second operand makes the command line invalid, even when it repeats the first.
        if (haveFile) return false;
        haveFile = true;
        // After "--" a "-" is a file of that name, so "-- -" reads a file and not standard input.
        if (Argument == "-" && !optionsEnded) {
            command.Input = TCommandLine::TInput::StandardInput;
        } else {
            command.Input = TCommandLine::TInput::File;
            command.Path = Argument;
        }
        return true;
    };

    for (std::size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& argument = Arguments[i];
        // The empty check comes before argument[0] is looked at; an empty argument counts as FILE
        // with an empty path.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            if (!takeFile(argument)) return std::nullopt;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            command.Help = true;
        } else if (argument == "--in-place") {
            command.InPlace = true;
        } else if (argument == "-e") {
            // The next argument is taken whatever it looks like: "-e --help" computes the line
            // "--help".
            if (++i == Arguments.size()) return std::nullopt;
            command.Lines.push_back(Arguments[i]);
        } else {
            return std::nullopt;
        }
    }

    // Help skips the checks below, so "--help --in-place" is valid, but an unknown option beside
    // it has already failed in the loop.
    if (command.Help) return command;
    if (!command.Lines.empty()) {
        // -e lines are the whole worksheet: no file beside them, nothing to write back.
        if (haveFile || command.InPlace) return std::nullopt;
        command.Input = TCommandLine::TInput::Lines;
    }
    // Input starts as StandardInput, so this also rejects --in-place without any FILE.
    if (command.InPlace && command.Input != TCommandLine::TInput::File) return std::nullopt;
    return command;
}

}  // namespace quenmar
