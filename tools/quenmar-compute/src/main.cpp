// quenmar-compute: the Compute command over a task file, standard input or -e lines.
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "quenmar/worksheet/compute.h"
#include "quenmar/worksheet/error_display.h"
#include "quenmar/worksheet/task_file_format.h"
#include "quenmar/worksheet/task_file_io.h"

namespace {

using quenmar::TCommandLine;

constexpr int kSuccess = 0;
constexpr int kLineFailed = 1;
constexpr int kTrouble = 2;

void PrintError(const std::string& Text) {
    std::fputs(("quenmar-compute: " + Text + "\n").c_str(), stderr);
}

// Name as the record shows it: a line feed as backslash and "n", a backslash doubled, so that a
// record stays one line whatever the file is called.
std::string RecordName(const std::string& Name) {
    std::string name;
    name.reserve(Name.size());
    for (const char c : Name) {
        if (c == '\n') {
            name += "\\n";
        } else {
            if (c == '\\') name += '\\';
            name += c;
        }
    }
    return name;
}

// The record of a failing line; the error display's text, with its CRs as line feeds.
std::string FailureRecord(const std::string& Name, std::size_t Line, const std::string& Message) {
    const std::string text = quenmar::WithLineFeeds(quenmar::ErrorDisplayText(Message));
    return RecordName(Name) + ":" + std::to_string(Line + 1) + ": " + text + "\n";
}

// Writes the lines, each followed by LF, zero bytes included; false when standard output could
// not take them all (a closed pipe, a full disk, a file size limit).
bool WriteStandardOutput(const std::vector<std::string>& Lines) {
    for (const std::string& line : Lines) {
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
            std::fputc('\n', stdout) == EOF)
            return false;
    }
    return std::fflush(stdout) == 0;
}

// The worksheet lines of the -e arguments: each argument's lines broken as a file's are, an
// empty argument one empty line.
std::vector<std::string> LinesOfArguments(const std::vector<std::string>& Arguments) {
    std::vector<std::string> lines;
    for (const std::string& argument : Arguments) {
        std::vector<std::string> own = quenmar::SplitLines(argument);
        if (own.empty()) own.emplace_back();
        lines.insert(lines.end(), std::make_move_iterator(own.begin()),
                     std::make_move_iterator(own.end()));
    }
    return lines;
}

// The worksheet as the input names it, split into lines, and the identity of the file read;
// the exit status when it cannot be read.
std::optional<int> ReadWorksheet(const TCommandLine& Command, std::vector<std::string>& Lines,
                                 bool& EndsWithBreak, quenmar::TFileIdentity& Identity) {
    if (Command.Input == TCommandLine::TInput::Lines) {
        Lines = LinesOfArguments(Command.Lines);
        return std::nullopt;
    }
    std::string bytes;
    try {
        if (Command.Input == TCommandLine::TInput::File) {
            // A FIFO is refused before reading it when it is to be rewritten, which it cannot be.
            if (Command.InPlace) quenmar::RefuseIrregularFile(Command.Path);
            bytes = quenmar::ReadTaskFile(Command.Path, &Identity);
        } else {
            bytes = quenmar::ReadTaskStream(STDIN_FILENO, "-");
        }
    } catch (const quenmar::Exception& error) {
        PrintError(error.Message);
        return kTrouble;
    }
    Lines = quenmar::SplitLines(bytes, &EndsWithBreak);
    return std::nullopt;
}

int Run(const TCommandLine& Command) {
    std::vector<std::string> lines;
    bool endsWithBreak = false;
    quenmar::TFileIdentity identity;
    if (const auto trouble = ReadWorksheet(Command, lines, endsWithBreak, identity))
        return *trouble;
    const std::string name = Command.Input == TCommandLine::TInput::Lines           ? "-e"
                             : Command.Input == TCommandLine::TInput::StandardInput ? "-"
                                                                                    : Command.Path;

    // Running out of memory on a line is that line's error; the parser's memory is released before
    // the output is written.
    std::string record;
    {
        quenmar::TParser parser;
        std::size_t failedLine = 0;
        try {
            quenmar::ComputeWorksheet(lines, parser, quenmar::DecimalSeparator(), &failedLine);
        } catch (const quenmar::Exception& error) {
            record = FailureRecord(name, failedLine, quenmar::ShownMessage(error));
        } catch (const std::bad_alloc&) {
            record = FailureRecord(name, failedLine, quenmar::kOutOfMemoryMessage);
        }
    }

    int status = record.empty() ? kSuccess : kLineFailed;
    if (!WriteStandardOutput(lines)) {
        PrintError("Stream write error");
        status = kTrouble;
    }
    std::fwrite(record.data(), 1, record.size(), stderr);

    // Written also when standard output failed, for example when its reader went away early;
    // not over a file that changed while the command ran.
    if (Command.InPlace) {
        try {
            quenmar::WriteTaskFile(Command.Path, quenmar::JoinLines(lines, endsWithBreak),
                                   &identity);
        } catch (const quenmar::Exception& error) {
            PrintError(error.Message);
            status = kTrouble;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto command = quenmar::ParseCommandLine(arguments);
    if (!command) {
        std::fputs(quenmar::kUsage, stderr);
        return kTrouble;
    }
    if (command->Help) {
        std::fputs(quenmar::kHelp, stdout);
        return kSuccess;
    }
    // A reader that goes away or a file size limit is a write error to report, not the end of
    // the program: the file of --in-place is still to be written.
    quenmar::ReportWriteLimitsAsErrors();
    try {
        return Run(*command);
    } catch (const std::bad_alloc&) {
        // Outside the computation: reading the input, or keeping the text to write back.
        PrintError(quenmar::kOutOfMemoryMessage);
        return kTrouble;
    }
}
