#include "quenmar/worksheet/compute.h"

#include "quenmar/worksheet/number_format.h"

namespace quenmar {

namespace {

// Every byte of code 32 or less counts as a blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Makes Text a copy of Line without its blanks.
void StripBlanksInto(std::string_view Line, std::string& Text) {
    Text.clear();
    for (const char c : Line)
        if (!IsBlank(c)) Text += c;
}

}  // namespace

std::string StripBlanks(std::string_view Line) {
    std::string result;
    result.reserve(Line.size());
    StripBlanksInto(Line, result);
    return result;
}

std::size_t CutResultLength(std::string_view Line) {
    // First an appended " : value" goes with its blank, then whatever follows any other colon.
    if (const auto blankColon = Line.find(" :"); blankColon != std::string_view::npos) {
        Line = Line.substr(0, blankColon);
    }
    if (const auto colon = Line.find(':'); colon != std::string_view::npos) {
        Line = Line.substr(0, colon);
    }
    return Line.size();
}

bool IsComment(std::string_view Line) {
    for (const char c : Line)
        if (!IsBlank(c)) return c == '/';
    return false;
}

std::string CutResult(std::string_view Line) {
    return std::string(Line.substr(0, CutResultLength(Line)));
}

namespace {

// The buffers of one Compute command, reused from line to line.
struct TLineBuffers {
    std::string Text, Expression, Name;
};

// The value of one stripped, non-empty, non-comment line; an assignment also stores it.
double ComputeLine(const std::string& Text, TParser& Parser, TLineBuffers& Buffers) {
    const auto equals = Text.find('=');
    if (equals == std::string::npos) {
        Parser.SetExpression(Text);
        return static_cast<double>(Parser.Value());
    }
    // The expression is evaluated before the name is stored, so 'x=x+1' reads the old x.
    Buffers.Expression.assign(Text, equals + 1);
    Parser.SetExpression(Buffers.Expression);
    const double value = static_cast<double>(Parser.Value());
    Buffers.Name.assign(Text, 0, equals);
    Parser.AssignVariable(Buffers.Name, value);
    return value;
}

}  // namespace

void ComputeWorksheet(std::vector<std::string>& Lines, TParser& Parser, char DecimalSeparator,
                      std::size_t* FailedLine) {
    const std::size_t count = Lines.size();
    TLineBuffers buffers;
    for (std::size_t i = 0; i < count; ++i) {
        // Everything done for a line, its blank-stripped copy included, is that line's: running
        // out of memory there names it too.
        try {
            // A comment is the user's prose: it keeps its whole text, colons included. Every
            // other line loses an old result; the whole line is kept, however long.
            std::string& line = Lines[i];
            if (IsComment(line)) continue;
            line.resize(CutResultLength(line));
            std::string& text = buffers.Text;
            StripBlanksInto(line, text);
            if (text.empty()) continue;
            const double value = ComputeLine(text, Parser, buffers);
            line += " : ";
            line += FormatResult(value, DecimalSeparator);
        } catch (...) {
            if (FailedLine) *FailedLine = i;
            throw;
        }
    }
}

}  // namespace quenmar
