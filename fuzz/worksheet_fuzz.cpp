// Arbitrary bytes as a worksheet (any byte, NUL and bytes from 128 up, CR and LF in every mix),
// split into lines as a task file is and computed with a fresh parser. Only the engine's errors
// may end the command, and the lines must come back as the window relies on: a comment keeps its
// whole text, every other line its text before the first colon, empty lines get nothing appended, a
// computed line gets " : " and a well-formed value, and nothing after a failing line is touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/functions.h"
#include "quenmar/parser.h"
#include "quenmar/worksheet/compute.h"
#include "quenmar/worksheet/task_file_format.h"

namespace {

void Check(bool Holds) {
    if (!Holds) std::abort();
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// A value in the result format: an optional "-", then "INF", or digits with at most one ".", and
// an optional "E" with an optional "-" and digits. A NaN never reaches a line: it traps first.
bool IsResultText(std::string_view Text) {
    if (!Text.empty() && Text[0] == '-') Text.remove_prefix(1);
    if (Text == "INF") return true;
    const auto exponent = Text.find('E');
    const std::string_view mantissa = Text.substr(0, exponent);
    if (mantissa.empty() || !IsDigit(mantissa.front()) || !IsDigit(mantissa.back())) return false;
    int points = 0;
    for (const char c : mantissa) {
        if (c == '.')
            ++points;
        else if (!IsDigit(c))
            return false;
    }
    if (points > 1) return false;
    if (exponent == std::string_view::npos) return true;
    std::string_view digits = Text.substr(exponent + 1);
    if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
    if (digits.empty()) return false;
    for (const char c : digits) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// Line as the command leaves it when it is reached, given the line it started from.
void CheckComputedLine(const std::string& Original, const std::string& Line, bool Failed) {
    if (quenmar::StripBlanks(Original).starts_with('/')) {
        Check(Line == Original);
        return;
    }
    const std::string kept = quenmar::CutResult(Original);
    const std::string text = quenmar::StripBlanks(kept);
    if (Failed || text.empty()) {
        Check(Line == kept);
        return;
    }
    const std::string separator = " : ";
    Check(Line.size() > kept.size() + separator.size());
    Check(Line.compare(0, kept.size(), kept) == 0);
    Check(Line.compare(kept.size(), separator.size(), separator) == 0);
    Check(IsResultText(std::string_view(Line).substr(kept.size() + separator.size())));
    // Computing the line again cuts it back to the same text.
    Check(quenmar::CutResult(Line) == kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> original = quenmar::SplitLines(bytes);
    std::vector<std::string> lines = original;

    quenmar::SetRandomSeed(0);
    quenmar::TParser parser;
    std::size_t failed = lines.size();
    try {
        quenmar::ComputeWorksheet(lines, parser, '.', &failed);
    } catch (const quenmar::Exception&) {
        Check(failed < lines.size());
    }

    Check(lines.size() == original.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > failed) {
            Check(lines[i] == original[i]);
        } else {
            CheckComputedLine(original[i], lines[i], i == failed);
        }
    }
    return 0;
}
