/*
 * Splits text with any mix of CR, LF and CR LF breaks into lines, and joins lines again with CR
 * LF. A break at the very end travels as a separate flag, not as an empty last line, so a caller
 * must pass it on to keep it.
 */
#include "quenmar/worksheet/task_file_format.h"

namespace quenmar {

std::string NormaliseLineBreaks(std::string_view Bytes) {
    bool endsWithBreak = false;
    const std::vector<std::string> lines = SplitLines(Bytes, &endsWithBreak);
    return JoinLines(lines, endsWithBreak);
}

std::vector<std::string> SplitLines(std::string_view Text, bool* EndsWithBreak) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(Text.substr(start, i - start));
        // CR LF is one break: "a\r\n\nb" gives "a", an empty line and "b".
        i += (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < Text.size()) lines.emplace_back(Text.substr(start));
    const bool endsWithBreak = !Text.empty() && start == Text.size();
    if (EndsWithBreak) *EndsWithBreak = endsWithBreak;
    return lines;
}

std::string JoinLines(const std::vector<std::string>& Lines, bool TrailingBreak) {
    std::string text;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += Lines[i];
    }
    if (TrailingBreak) text += "\r\n";
    return text;
}

}  // namespace quenmar
