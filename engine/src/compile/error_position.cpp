#include "compile/error_position.h"

#include <vector>

#include "read/number_reader.h"

namespace quenmar::detail {

TTextPiece FirstBlankRun(std::string_view Text) {
    const std::size_t start = Text.find(' ');
    const std::size_t end = Text.find_first_not_of(' ', start);
    return {start, (end == std::string_view::npos ? Text.size() : end) - start};
}

TTextPiece FirstUnpairedBracket(std::string_view Text) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '(') {
            open.push_back(i);
        } else if (Text[i] == ')') {
            // A closing bracket with nothing open comes before every opening one left over.
            if (open.empty()) return {i, 1};
            open.pop_back();
        }
    }
    return {open.empty() ? 0 : open.front(), open.empty() ? 0u : 1u};
}

namespace {

bool IsOperatorCharacter(char c) {
    return std::string_view("+-*/^(),").find(c) != std::string_view::npos;
}

bool IsWordOperatorAt(std::string_view Text, std::size_t At) {
    return Text.compare(At, 3, "DIV") == 0 || Text.compare(At, 3, "MOD") == 0;
}

// Whether a literal may start at Position: at the text's start or right after an operator.
bool MayStart(std::string_view Text, std::size_t Position) {
    if (Position == 0) return true;
    if (IsOperatorCharacter(Text[Position - 1])) return true;
    return Position >= 3 && IsWordOperatorAt(Text, Position - 3);
}

// Whether a literal may end just before Position: at the text's end or at an operator.
bool MayEnd(std::string_view Text, std::size_t Position) {
    return Position == Text.size() || IsOperatorCharacter(Text[Position]) ||
           IsWordOperatorAt(Text, Position);
}

bool Raises(std::string_view Piece, bool AsExponent, bool Pascal, char Separator,
            bool WantOverflow) {
    double value = 0;
    try {
        if (!ReadNumber(Piece, Pascal, Separator, value)) return false;
    } catch (const EOverflow&) {
        return WantOverflow;
    }
    return !WantOverflow && AsExponent && !(value > -2147483649.0 && value < 2147483648.0);
}

}  // namespace

bool FindFaultingLiteral(std::string_view Text, const EMathError& Fault, bool PascalNumberformat,
                         char Separator, TTextPiece& Literal) {
    const bool overflow = dynamic_cast<const EOverflow*>(&Fault) != nullptr;
    for (std::size_t start = 0; start < Text.size(); ++start) {
        if (!MayStart(Text, start)) continue;
        const bool asExponent = start > 0 && Text[start - 1] == '^';
        // A literal holds at most two signs, one exponent letter and one point, so only a few
        // ends need reading.
        int signs = 0, letters = 0, points = 0;
        for (std::size_t end = start + 1; end <= Text.size(); ++end) {
            const char c = Text[end - 1];
            signs += c == '+' || c == '-';
            letters += c == 'E' || c == 'e';
            points += c == '.' || c == Separator;
            if (signs > 2 || letters > 1 || points > 1) break;
            if (IsOperatorCharacter(c) && c != '+' && c != '-') break;
            if (!MayEnd(Text, end)) continue;
            if (Raises(Text.substr(start, end - start), asExponent, PascalNumberformat, Separator,
                       overflow)) {
                Literal = {start, end - start};
                return true;
            }
        }
    }
    return false;
}

}  // namespace quenmar::detail
