// quenmar-compute: the Compute command over a task file, standard input or -e lines.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "quenmar/worksheet/compute.h"
#include "quenmar/worksheet/error_display.h"
#include "quenmar/worksheet/task_file.h"

namespace {

using quenmar::TCommandLine;

constexpr int kSuccess = 0;
constexpr int kLineFailed = 1;
constexpr int kTrouble = 2;

// All bytes of standard input; false when reading fails.
bool ReadStandardInput(std::string& Bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        Bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

void PrintError(const std::string& Text) {
    std::fputs(("quenmar-compute: " + Text + "\n").c_str(), stderr);
}

// The record of a failing line; the error display's text, with its CRs as line feeds.
std::string FailureRecord(const std::string& Name, std::size_t Line, const std::string& Message) {
    const std::string text = quenmar::WithLineFeeds(quenmar::ErrorDisplayText(Message));
    return Name + ":" + std::to_string(Line + 1) + ": " + text + "\n";
}

// Writes Text whole, zero bytes included; false when standard output could not take it.
bool WriteStandardOutput(const std::string& Text) {
    return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() &&
           std::fflush(stdout) == 0;
}

int Run(const TCommandLine& Command) {
    std::vector<std::string> lines;
    bool endsWithBreak = false;
    std::string name = "-e";
    if (Command.Input == TCommandLine::TInput::Lines) {
        lines = Command.Lines;
    } else {
        std::string bytes;
        if (Command.Input == TCommandLine::TInput::File) {
            name = Command.Path;
            try {
                bytes = quenmar::ReadTaskFile(Command.Path);
            } catch (const quenmar::Exception& error) {
                PrintError(error.Message);
                return kTrouble;
            }
        } else {
            name = "-";
            if (!ReadStandardInput(bytes)) {
                PrintError("Cannot open file -");
                return kTrouble;
            }
        }
        lines = quenmar::SplitLines(bytes, &endsWithBreak);
    }

    std::string record;
    {
        quenmar::TParser parser;
        std::size_t failedLine = 0;
        try {
            quenmar::ComputeWorksheet(lines, parser, quenmar::DecimalSeparator(), &failedLine);
        } catch (const quenmar::Exception& error) {
            record = FailureRecord(name, failedLine, error.Message);
        }
    }

    std::string output;
    for (const std::string& line : lines) output += line + "\n";
    int status = record.empty() ? kSuccess : kLineFailed;
    if (!WriteStandardOutput(output)) {
        PrintError("Stream write error");
        status = kTrouble;
    }
    std::fwrite(record.data(), 1, record.size(), stderr);

    if (Command.InPlace) {
        try {
            quenmar::WriteTaskFile(Command.Path, quenmar::JoinLines(lines, endsWithBreak));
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
    return Run(*command);
}
