#include "recogniser_index.h"

#include <algorithm>

namespace quenmar::detail {

void TOccurrences::Add(std::int32_t Position, std::int32_t Depth) {
    FAll.push_back(Position);
    FByDepth.emplace_back(Depth, Position);
}

void TOccurrences::Finish() { std::stable_sort(FByDepth.begin(), FByDepth.end()); }

std::pair<const std::int32_t*, const std::int32_t*> TOccurrences::Within(std::int32_t Low,
                                                                         std::int32_t High) const {
    const std::int32_t* first = std::lower_bound(FAll.data(), FAll.data() + FAll.size(), Low);
    const std::int32_t* last = std::lower_bound(first, FAll.data() + FAll.size(), High);
    return {first, last};
}

std::pair<const std::pair<std::int32_t, std::int32_t>*,
          const std::pair<std::int32_t, std::int32_t>*>
TOccurrences::AtDepth(std::int32_t Depth, std::int32_t Low, std::int32_t High) const {
    const auto* begin = FByDepth.data();
    const auto* end = begin + FByDepth.size();
    const auto* first = std::lower_bound(begin, end, std::make_pair(Depth, Low));
    const auto* last = std::upper_bound(first, end, std::make_pair(Depth, High));
    return {first, last};
}

std::int32_t TOccurrences::FirstAtDepth(std::int32_t Depth, std::int32_t Low,
                                        std::int32_t High) const {
    const auto [first, last] = AtDepth(Depth, Low, High);
    return first == last ? -1 : first->second;
}

std::int32_t TOccurrences::LastAtDepth(std::int32_t Depth, std::int32_t Low,
                                       std::int32_t High) const {
    const auto [first, last] = AtDepth(Depth, Low, High);
    return first == last ? -1 : (last - 1)->second;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsOneOf(char c, std::string_view Set) { return Set.find(c) != std::string_view::npos; }

// Whether a "+" or "-" at Position can stand inside a term: as the sign of an exponent, as the
// sign of a literal or a negation right after an operator, or at the term's first position
// (which the callers never ask about). Any other one is a binary operator between two terms.
bool CanBeInsideTerm(std::string_view Text, std::size_t Position, bool Pascal, char Separator) {
    if (Position == 0) return true;
    const char sign = Text[Position];
    const char before = Text[Position - 1];
    const char after = Position + 1 < Text.size() ? Text[Position + 1] : '\0';
    // The readers take "e" too, although the compiler hands in upper case only.
    const bool exponentSign = (before == 'E' || before == 'e') &&
                              (Pascal ? IsDigit(after)
                                      : Position >= 2 && (IsDigit(Text[Position - 2]) ||
                                                          Text[Position - 2] == Separator));
    if (exponentSign) return true;
    // DIV ends in "V" and MOD in "D".
    if (!IsOneOf(before, "+-*/^VD")) return false;
    if (sign == '-') return true;  // a negative literal or a negation
    // A plus is only ever the sign of a literal, which goes on with a digit or the point.
    return IsDigit(after) ||
           (Pascal ? (after == '.' || after == 'E' || after == 'e') : after == Separator);
}

bool IsNumberCharacter(char c, char Separator) {
    return IsDigit(c) || c == '.' || c == Separator || c == '+' || c == '-' || c == 'E' || c == 'e';
}

// A run of literal characters is risky when some piece of it, read as a number, might exceed the
// double range, or, right after "^", might reach 2^31 as an exponent. A literal's value is below
// 10^(integer digits + written exponent), which bounds both.
bool IsRiskyRun(std::string_view Run, bool AfterCaret) {
    std::int64_t longestDigits = 0, digits = 0, largestExponent = 0;
    for (std::size_t i = 0; i < Run.size(); ++i) {
        digits = IsDigit(Run[i]) ? digits + 1 : 0;
        longestDigits = std::max(longestDigits, digits);
        if (Run[i] != 'E' && Run[i] != 'e') continue;
        std::size_t j = i + 1;
        if (j < Run.size() && Run[j] == '+') ++j;
        std::int64_t exponent = 0;
        for (; j < Run.size() && IsDigit(Run[j]); ++j)
            exponent = std::min<std::int64_t>(exponent * 10 + (Run[j] - '0'), 100000000);
        largestExponent = std::max(largestExponent, exponent);
    }
    const std::int64_t bound = longestDigits + largestExponent;
    return bound >= 309 || (AfterCaret && bound >= 10);
}

}  // namespace

TTextIndex::TTextIndex(std::string_view Text, bool PascalNumberformat, char Separator)
    : Text(Text),
      Depth(Text.size() + 1),
      NextBracket(Text.size() + 1),
      RiskyBefore(Text.size() + 1) {
    const auto length = static_cast<std::int32_t>(Text.size());
    const char separator = PascalNumberformat ? '.' : Separator;
    std::int32_t depth = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        Depth[i] = depth;
        switch (Text[i]) {
            case '(':
                ++depth;
                break;
            case ')':
                --depth;
                break;
            case '+':
                Plus.Add(i, depth);
                break;
            case '-':
                Minus.Add(i, depth);
                break;
            case '*':
                Times.Add(i, depth);
                break;
            case '/':
                Slash.Add(i, depth);
                break;
            case '^':
                Caret.Add(i, depth);
                break;
            case ',':
                Comma.Add(i, depth);
                break;
            default:
                break;
        }
        if (Text.compare(i, 3, "DIV") == 0) Div.Add(i, depth);
        if (Text.compare(i, 3, "MOD") == 0) Mod.Add(i, depth);
        if ((Text[i] == '+' || Text[i] == '-') &&
            !CanBeInsideTerm(Text, i, PascalNumberformat, separator)) {
            BinaryPlusMinus.Add(i, depth);
            if (Text[i] == '+') BinaryPlus.Add(i, depth);
        }
    }
    Depth[length] = depth;
    NextBracket[length] = length;
    for (std::int32_t i = length - 1; i >= 0; --i)
        NextBracket[i] = Text[i] == '(' ? i : NextBracket[i + 1];
    for (TOccurrences* list :
         {&Plus, &Minus, &Times, &Slash, &Caret, &Comma, &Div, &Mod, &BinaryPlus, &BinaryPlusMinus})
        list->Finish();

    std::vector<bool> risky(Text.size(), false);
    for (std::int32_t i = 0; i < length;) {
        if (!IsNumberCharacter(Text[i], separator)) {
            ++i;
            continue;
        }
        std::int32_t end = i;
        while (end < length && IsNumberCharacter(Text[end], separator)) ++end;
        if (IsRiskyRun(Text.substr(i, end - i), i > 0 && Text[i - 1] == '^'))
            std::fill(risky.begin() + i, risky.begin() + end, true);
        i = end;
    }
    for (std::int32_t i = 0; i < length; ++i)
        RiskyBefore[i + 1] = RiskyBefore[i] + (risky[i] ? 1 : 0);
}

}  // namespace quenmar::detail
