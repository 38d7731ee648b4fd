#include "quenmar/worksheet/compute.h"

#include "quenmar/worksheet/number_format.h"

namespace quenmar {

std::string StripBlanks(std::string_view Line) {
    std::string result;
    result.reserve(Line.size());
    for (const char c : Line) {
        if (static_cast<unsigned char>(c) > 32) result += c;
    }
    return result;
}

std::string CutResult(std::string_view Line) {
    // First drop an appended " : value" with its blank, then whatever follows any other colon.
    if (const auto blankColon = Line.find(" :"); blankColon != std::string_view::npos) {
        Line = Line.substr(0, blankColon);
    }
    if (const auto colon = Line.find(':'); colon != std::string_view::npos) {
        Line = Line.substr(0, colon);
    }
    return std::string(Line);
}

namespace {

// The value of one stripped, non-empty, non-comment line; an assignment also stores it.
double ComputeLine(const std::string& Text, TParser& Parser) {
    const auto equals = Text.find('=');
    if (equals == std::string::npos) {
        Parser.SetExpression(Text);
        return static_cast<double>(Parser.Value());
    }
    // The expression is evaluated before the name is stored, so 'x=x+1' reads the old x.
    Parser.SetExpression(Text.substr(equals + 1));
    const double value = static_cast<double>(Parser.Value());
    Parser.AssignVariable(Text.substr(0, equals), value);
    return value;
}

}  // namespace

void ComputeWorksheet(std::vector<std::string>& Lines, TParser& Parser, char DecimalSeparator,
                      std::size_t* FailedLine) {
    const std::size_t count = Lines.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A comment is the user's prose: it keeps its whole text, colons included. Every other
        // line loses an old result; the whole line is kept, however long.
        if (StripBlanks(Lines[i]).starts_with('/')) continue;
        Lines[i] = CutResult(Lines[i]);
        const std::string text = StripBlanks(Lines[i]);
        if (text.empty()) continue;
        try {
            const double value = ComputeLine(text, Parser);
            Lines[i] += " : " + FormatResult(value, DecimalSeparator);
        } catch (...) {
            if (FailedLine) *FailedLine = i;
            throw;
        }
    }
}

}  // namespace quenmar
