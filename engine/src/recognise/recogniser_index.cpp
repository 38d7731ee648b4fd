#include "recognise/recogniser_index.h"

#include <algorithm>
#include <tuple>

#include "read/number_reader.h"

namespace quenmar::detail {

// A counting sort by depth that keeps text order within each depth; mostly every position stands
// at one depth, and then nothing is sorted.
void TOccurrences::Finish(const std::vector<std::int32_t>& Depth) {
    FByDepth.clear();
    FGroups.clear();
    if (FAll.empty()) {
        FLowest = 0;
        FHighest = -1;
        return;
    }
    FLowest = FHighest = Depth[FAll.front()];
    for (const std::int32_t at : FAll) {
        FLowest = std::min(FLowest, Depth[at]);
        FHighest = std::max(FHighest, Depth[at]);
    }
    if (FLowest == FHighest) return;
    FGroups.assign(static_cast<std::size_t>(FHighest - FLowest) + 2, 0);
    for (const std::int32_t at : FAll) ++FGroups[Depth[at] - FLowest + 1];
    for (std::size_t d = 1; d < FGroups.size(); ++d) FGroups[d] += FGroups[d - 1];
    FByDepth.resize(FAll.size());
    for (const std::int32_t at : FAll) FByDepth[FGroups[Depth[at] - FLowest]++] = at;
    // Each group's counter now stands at the next group's beginning.
    for (std::size_t d = FGroups.size() - 1; d > 0; --d) FGroups[d] = FGroups[d - 1];
    FGroups[0] = 0;
}

void TOccurrences::Clear() {
    FAll.clear();
    FByDepth.clear();
    FGroups.clear();
    FLowest = 0;
    FHighest = -1;
}

std::pair<const std::int32_t*, const std::int32_t*> TOccurrences::Within(std::int32_t Low,
                                                                         std::int32_t High) const {
    const std::int32_t* first = std::lower_bound(FAll.data(), FAll.data() + FAll.size(), Low);
    const std::int32_t* last = std::lower_bound(first, FAll.data() + FAll.size(), High);
    return {first, last};
}

std::pair<const std::int32_t*, const std::int32_t*> TOccurrences::Group(std::int32_t Depth) const {
    if (Depth < FLowest || Depth > FHighest) return {nullptr, nullptr};
    if (FLowest == FHighest) return {FAll.data(), FAll.data() + FAll.size()};
    return {FByDepth.data() + FGroups[Depth - FLowest],
            FByDepth.data() + FGroups[Depth - FLowest + 1]};
}

std::pair<const std::int32_t*, const std::int32_t*> TOccurrences::AtDepth(std::int32_t Depth,
                                                                          std::int32_t Low,
                                                                          std::int32_t High) const {
    const auto [begin, end] = Group(Depth);
    const std::int32_t* first = std::lower_bound(begin, end, Low);
    return {first, std::upper_bound(first, end, High)};
}

// One search each: these are asked for every split point a long line tries.
std::int32_t TOccurrences::FirstAtDepth(std::int32_t Depth, std::int32_t Low,
                                        std::int32_t High) const {
    const auto [begin, end] = Group(Depth);
    const std::int32_t* first = std::lower_bound(begin, end, Low);
    return first != end && *first <= High ? *first : -1;
}

std::int32_t TOccurrences::LastAtDepth(std::int32_t Depth, std::int32_t Low,
                                       std::int32_t High) const {
    const auto [begin, end] = Group(Depth);
    const std::int32_t* last = std::upper_bound(begin, end, High);
    return last != begin && *(last - 1) >= Low ? *(last - 1) : -1;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsOneOf(char c, std::string_view Set) { return Set.find(c) != std::string_view::npos; }

// Whether the digits from Position on, at least MinDigits of them, run up to a place where a
// piece of the text can end: its end, an operator, a closing bracket, a comma, or DIV or MOD.
// An exponent's digits end their literal, so only there can a sign before them be an exponent's.
bool DigitsEndAPiece(std::string_view Text, std::size_t Position, std::size_t MinDigits) {
    std::size_t end = Position;
    while (end < Text.size() && IsDigit(Text[end])) ++end;
    return end - Position >= MinDigits && (end == Text.size() || IsOneOf(Text[end], "+-*/^),DM"));
}

// Whether a "+" or "-" at Position can stand inside a term: as the sign of an exponent or of a
// literal (row N), as a negation right after an operator (row G, which only a left operand
// admits), or at the term's first position (which the callers never ask about). Any other one is
// a binary operator of row S or D between two terms.
bool CanBeInsideTerm(std::string_view Text, std::size_t Position, bool Pascal, char Separator) {
    if (Position == 0) return true;
    const char sign = Text[Position];
    const char before = Text[Position - 1];
    const char after = Position + 1 < Text.size() ? Text[Position + 1] : '\0';
    // The readers take "e" too, although the compiler hands in upper case only. The locale reader
    // takes an exponent without digits, and a mantissa of the separator alone.
    const bool exponentSign =
        (before == 'E' || before == 'e') && DigitsEndAPiece(Text, Position + 1, Pascal ? 1 : 0) &&
        (Pascal ||
         (Position >= 2 && (IsDigit(Text[Position - 2]) || Text[Position - 2] == Separator)));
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

bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsExponentLetter(char c) { return c == 'E' || c == 'e'; }

// Whether reading Piece raises: a fixed-dot literal beyond the double range, or, as the exponent
// of "^", a literal whose integer part does not fit 32 bits.
bool ReadingRaises(std::string_view Piece, bool AsExponent, bool Pascal, char Separator) {
    double value;
    switch (TryReadNumber(Piece, Pascal, Separator, value)) {
        case TReading::kRaises:
            return true;
        case TReading::kValue:
            return AsExponent && !(value > -2147483649.0 && value < 2147483648.0);
        default:
            return false;
    }
}

// The cut that the character at Position (or the word starting there) stands for, 0 for none.
std::uint16_t CutAt(std::string_view Text, std::size_t Position) {
    if (Position >= Text.size()) return 0;
    // Compared a character at a time: this is asked for every risky piece a shortcut looks at.
    const bool word = Position + 3 <= Text.size();
    switch (Text[Position]) {
        case 'D':
            return word && Text[Position + 1] == 'I' && Text[Position + 2] == 'V' ? kCutDiv : 0;
        case 'M':
            return word && Text[Position + 1] == 'O' && Text[Position + 2] == 'D' ? kCutMod : 0;
        case '+':
            return kCutPlus;
        case '-':
            return kCutMinus;
        case '*':
            return kCutTimes;
        case '/':
            return kCutSlash;
        case '^':
            return kCutCaret;
        case ',':
            return kCutComma;
        default:
            return 0;
    }
}

// The cut that ends just before Position: a DIV or MOD, or one character.
std::uint16_t CutBefore(std::string_view Text, std::size_t Position) {
    if (Position >= 3) {
        const std::uint16_t word = CutAt(Text, Position - 3);
        if (word == kCutDiv || word == kCutMod) return word;
    }
    if (Position == 0) return 0;
    // A "-" also starts a negation, whose operand begins after it.
    return CutAt(Text, Position - 1) | (Text[Position - 1] == '-' ? kCutNegation : 0);
}

// The pieces of a run of literal characters (starting at RunStart in Text) that the search could
// read and whose reading raises. Pieces begin and end at the run's ends and at the signs and
// commas inside it, and a literal holds at most one exponent letter and one point, so only a few
// pieces need reading.
void FindRiskyPieces(std::string_view Text, std::size_t RunStart, std::size_t RunEnd, bool Pascal,
                     char Separator, std::vector<TRiskyPiece>& Pieces) {
    const std::string_view run = Text.substr(RunStart, RunEnd - RunStart);
    const bool afterCaret = RunStart > 0 && Text[RunStart - 1] == '^';
    auto cut = [&](std::size_t i) { return IsSign(run[i]) || run[i] == ','; };
    for (std::size_t start = 0; start < run.size(); ++start) {
        if (start > 0 && !cut(start - 1)) continue;
        int letters = 0, points = 0;
        for (std::size_t end = start + 1; end <= run.size() && letters < 2 && points < 2; ++end) {
            letters += IsExponentLetter(run[end - 1]);
            points += run[end - 1] == Separator;
            if (end < run.size() && !cut(end)) continue;
            if (ReadingRaises(run.substr(start, end - start), afterCaret && start == 0, Pascal,
                              Separator))
                Pieces.push_back({static_cast<std::int32_t>(RunStart + start),
                                  static_cast<std::int32_t>(RunStart + end),
                                  CutBefore(Text, RunStart + start), CutAt(Text, RunStart + end)});
        }
    }
}

bool IsRunCharacter(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}

}  // namespace

// Whether a term can end with the "E" just before Position, with the fixed-dot reader. No such
// number ends with "E", so the term would end with a variable's name, which begins with a letter
// where a term can begin inside the run of name and number characters: at the run's start or
// right after a DIV or MOD in it.
bool TermCanEndWithE(std::string_view Text, std::size_t Position) {
    std::size_t start = Position - 1;
    while (start > 0 && IsRunCharacter(Text[start - 1])) --start;
    // A name may hold other characters than those of the run.
    if (start > 0 && std::string_view("+-*/^(),").find(Text[start - 1]) == std::string_view::npos)
        return true;
    auto nameCanBeginAt = [&](std::size_t At) {
        return At < Position && !IsDigit(Text[At]) && Text[At] != '.';
    };
    if (nameCanBeginAt(start)) return true;
    for (std::size_t at = start; at + 3 <= Position; ++at) {
        const std::string_view word = Text.substr(at, 3);
        if ((word == "DIV" || word == "MOD") && nameCanBeginAt(at + 3)) return true;
    }
    return false;
}

namespace {

bool IsCutCharacter(char c) {
    return std::string_view("+-*/^(),").find(c) != std::string_view::npos;
}

bool IsWordAt(std::string_view Text, std::size_t At) {
    return At + 3 <= Text.size() &&
           (Text.compare(At, 3, "DIV") == 0 || Text.compare(At, 3, "MOD") == 0);
}

// Whether a name may begin at Start (or end at End): a piece can begin (end) there.
bool NameCanBeginAt(std::string_view Text, std::size_t Start) {
    return Start == 0 || IsCutCharacter(Text[Start - 1]) ||
           (Start >= 3 && IsWordAt(Text, Start - 3));
}

bool NameCanEndAt(std::string_view Text, std::size_t End) {
    return End == Text.size() || IsCutCharacter(Text[End]) || IsWordAt(Text, End);
}

}  // namespace

bool TWordNames::Empty() const { return Count() == 0; }

std::size_t TWordNames::Count() const {
    if (!FVariables) return 0;
    return ListOf(0).size() + ListOf(1).size() + ListOf(2).size();
}

bool TWordNames::Names(std::string_view Name) const {
    return FVariables->FindUpper(Name) || FFunctions[0]->FindUpper(Name) ||
           FFunctions[1]->FindUpper(Name);
}

bool TWordNames::Around(std::string_view Text, std::size_t Position, std::string_view Word) const {
    constexpr std::size_t kFewNames = 16;
    return Count() <= kFewNames ? AroundByNames(Text, Position, Word)
                                : AroundByPlaces(Text, Position);
}

bool TWordNames::AroundByNames(std::string_view Text, std::size_t Position,
                               std::string_view Word) const {
    for (int table = 0; table < 3; ++table) {
        for (const std::string_view name : ListOf(table)) {
            for (std::size_t at = name.find(Word); at != std::string_view::npos;
                 at = name.find(Word, at + 1)) {
                if (at > Position || Text.compare(Position - at, name.size(), name) != 0) continue;
                if (NameCanBeginAt(Text, Position - at) &&
                    NameCanEndAt(Text, Position - at + name.size()))
                    return true;
            }
        }
    }
    return false;
}

// A name holds no operator, bracket or comma (else the recogniser takes no shortcuts), so it lies
// inside the run of other characters around the word.
bool TWordNames::AroundByPlaces(std::string_view Text, std::size_t Position) const {
    std::size_t starts[kMostPlaces], ends[kMostPlaces];
    int startCount = 0, endCount = 0;
    for (std::size_t at = Position + 1; at-- > 0;) {
        if (!NameCanBeginAt(Text, at)) continue;
        if (startCount == kMostPlaces) return true;
        starts[startCount++] = at;
        if (at == 0 || IsCutCharacter(Text[at - 1])) break;
    }
    for (std::size_t at = Position + 3; at <= Text.size(); ++at) {
        if (!NameCanEndAt(Text, at)) continue;
        if (endCount == kMostPlaces) return true;
        ends[endCount++] = at;
        if (at == Text.size() || IsCutCharacter(Text[at])) break;
    }
    for (int s = 0; s < startCount; ++s)
        for (int e = 0; e < endCount; ++e)
            if (Names(Text.substr(starts[s], ends[e] - starts[s]))) return true;
    return false;
}

void TTextIndex::Build(std::string_view Text, bool PascalNumberformat, char Separator,
                       const TWordNames& NamesHoldingWords) {
    const char separator = PascalNumberformat ? '.' : Separator;
    Reset(Text);
    const bool brackets = IndexCharacters(PascalNumberformat, separator, NamesHoldingWords);
    FinishPositions();
    FindRiskyLiterals(PascalNumberformat, separator);
    // Only a risky piece inside brackets needs the brackets' nesting (GroupAround).
    if (!RiskyPieces.empty() && brackets) IndexNesting();
}

std::array<TOccurrences*, 12> TTextIndex::PositionLists() {
    return {&Plus, &Minus, &Times,           &Slash,           &Caret,      &Comma,
            &Div,  &Mod,   &DivOutsideNames, &ModOutsideNames, &BinaryPlus, &BinaryPlusMinus};
}

void TTextIndex::Reset(std::string_view NewText) {
    Text = NewText;
    Depth.assign(Text.size() + 1, 0);
    NextBracket.assign(Text.size() + 1, 0);
    RiskyBefore.assign(Text.size() + 1, 0);
    NoTermEndsBefore.assign(Text.size() + 1, false);
    Partner.clear();
    Opens.Clear();
    Nested = true;
    RiskyPieces.clear();
    UnknownNames.clear();
    for (TOccurrences* list : PositionLists()) list->Clear();
}

bool TTextIndex::IndexCharacters(bool PascalNumberformat, char Separator,
                                 const TWordNames& NamesHoldingWords) {
    const auto length = static_cast<std::int32_t>(Text.size());
    std::int32_t depth = 0;
    bool brackets = false;
    for (std::int32_t i = 0; i < length; ++i) {
        Depth[i] = depth;
        const char c = Text[i];
        if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            brackets = true;
        } else if (TOccurrences* list = OperatorList(c)) {
            list->Add(i);
        }
        if (c == 'D' || c == 'M') AddWord(i, NamesHoldingWords);
        if (c == '+' || c == '-') AddSign(i, PascalNumberformat, Separator);
    }
    Depth[length] = depth;
    return brackets;
}

TOccurrences* TTextIndex::OperatorList(char c) {
    switch (c) {
        case '+':
            return &Plus;
        case '-':
            return &Minus;
        case '*':
            return &Times;
        case '/':
            return &Slash;
        case '^':
            return &Caret;
        case ',':
            return &Comma;
        default:
            return nullptr;
    }
}

// A DIV or MOD at At, and whether it is an operator wherever it stands.
void TTextIndex::AddWord(std::int32_t At, const TWordNames& NamesHoldingWords) {
    for (const auto& [word, all, outside] :
         {std::tuple("DIV", &Div, &DivOutsideNames), std::tuple("MOD", &Mod, &ModOutsideNames)}) {
        if (Text.compare(At, 3, word) != 0) continue;
        all->Add(At);
        if (!WithinAName(Text, At, word, NamesHoldingWords)) outside->Add(At);
    }
}

// A "+" or "-" at At: one after an "E" that cannot end a term, and one that is binary.
void TTextIndex::AddSign(std::int32_t At, bool PascalNumberformat, char Separator) {
    if (PascalNumberformat && At > 0 && (Text[At - 1] == 'E' || Text[At - 1] == 'e') &&
        !TermCanEndWithE(Text, At))
        NoTermEndsBefore[At] = true;
    if (!CanBeInsideTerm(Text, At, PascalNumberformat, Separator)) {
        BinaryPlusMinus.Add(At);
        if (Text[At] == '+') BinaryPlus.Add(At);
    }
}

void TTextIndex::FinishPositions() {
    const auto length = static_cast<std::int32_t>(Text.size());
    NextBracket[length] = length;
    for (std::int32_t i = length - 1; i >= 0; --i)
        NextBracket[i] = Text[i] == '(' ? i : NextBracket[i + 1];
    for (TOccurrences* list : PositionLists()) list->Finish(Depth);
}

// A literal holds a sign only at its start or after its exponent letter, so any other sign
// starts a new run. RiskyBefore[i + 1] first marks a risky character at i, then counts.
void TTextIndex::FindRiskyLiterals(bool PascalNumberformat, char Separator) {
    const auto length = static_cast<std::int32_t>(Text.size());
    for (std::int32_t i = 0; i < length;) {
        if (!IsNumberCharacter(Text[i], Separator)) {
            ++i;
            continue;
        }
        std::int32_t end = i + 1;
        while (end < length && IsNumberCharacter(Text[end], Separator) &&
               !(IsSign(Text[end]) && !IsExponentLetter(Text[end - 1])))
            ++end;
        const std::size_t found = RiskyPieces.size();
        FindRiskyPieces(Text, i, end, PascalNumberformat, Separator, RiskyPieces);
        if (RiskyPieces.size() > found)
            std::fill(RiskyBefore.begin() + i + 1, RiskyBefore.begin() + end + 1, 1);
        i = end;
    }
    for (std::int32_t i = 0; i < length; ++i) RiskyBefore[i + 1] += RiskyBefore[i];
    // The runs are visited in text order and the pieces of a run by start, so RiskyPieces is
    // ordered by start already.
}

void TTextIndex::IndexNesting() {
    const auto length = static_cast<std::int32_t>(Text.size());
    Partner.assign(Text.size(), -1);
    for (std::int32_t i = 0; i < length; ++i)
        if (Text[i] == '(') Opens.Add(i);
    Opens.Finish(Depth);
    // The "(" still open, innermost last; each one's Partner holds the one around it until its
    // ")" is found.
    std::int32_t open = -1;
    for (std::int32_t i = 0; i < length; ++i) {
        if (Text[i] == '(') {
            Partner[i] = open;
            open = i;
        } else if (Text[i] == ')') {
            if (open < 0) {
                Nested = false;
            } else {
                const std::int32_t outer = Partner[open];
                Partner[open] = i;
                Partner[i] = open;
                open = outer;
            }
        }
    }
    // A "(" never closed has no partner.
    while (open >= 0) {
        const std::int32_t outer = Partner[open];
        Partner[open] = -1;
        open = outer;
    }
}

bool TTextIndex::GroupAround(const TRiskyPiece& Piece, std::int32_t Start, std::int32_t End,
                             TRiskyPiece& Group) const {
    if (!Nested || Partner.empty()) return false;
    const std::int32_t depth = Depth[Start];
    // The bracket at Start's depth around the piece: the last one opened at that depth before
    // it, as brackets nest; one search however deep the piece lies.
    const std::int32_t open = Opens.LastAtDepth(depth, Start, Piece.Start);
    if (open < 0 || Partner[open] < 0 || Partner[open] >= End || Partner[open] < Piece.Start)
        return false;
    // No ")" between Start and End closes a bracket opened before Start: the bracket around the
    // group, the last one opened a level out before it, as brackets nest.
    const std::int32_t outer = depth > 0 ? Opens.LastAtDepth(depth - 1, 0, open) : -1;
    if (outer >= Start || (outer >= 0 && Partner[outer] >= 0 && Partner[outer] < End)) return false;
    // A name written before the bracket makes it a call, which is cut out with its name.
    if (open > Start && IsRunCharacter(Text[open - 1])) return false;
    // With no other bracket in the piece, a bracketed term is this group or holds it whole, so
    // no stripping of brackets can pair its "(" with another ")".
    const std::int32_t close = Partner[open];
    if (NextBracket[Start] != open || NextBracket[close + 1] < End) return false;
    Group = {open, close + 1, CutBefore(Text, open), CutAt(Text, close + 1)};
    return true;
}

bool TTextIndex::AtDepthOf(const TRiskyPiece& Piece, std::int32_t Start, std::int32_t End,
                           TRiskyPiece& Seen) const {
    if (Depth[Piece.Start] == Depth[Start]) {
        Seen = Piece;
        return true;
    }
    return Depth[Piece.Start] > Depth[Start] && GroupAround(Piece, Start, End, Seen);
}

bool TTextIndex::CanStart(const TRiskyPiece& Piece, std::int32_t Start, std::uint16_t Cuts) const {
    if (Piece.Start == Start || (Piece.Before & Cuts & ~kCutNegation) != 0) return true;
    if ((Cuts & kCutNegation) == 0 || (Piece.Before & kCutNegation) == 0) return false;
    // Piece.Before holds the negation only after a "-".
    const std::int32_t minus = Piece.Start - 1;
    return minus == Start || (CutBefore(Text, minus) & Cuts) != 0;
}

TTextIndex::TReach TTextIndex::ReachOfPrefixes(std::int32_t Start, std::int32_t End,
                                               std::uint16_t Cuts) const {
    TReach reach;
    reach.Limit = End + 1;
    const auto first = std::lower_bound(
        RiskyPieces.begin(), RiskyPieces.end(), Start,
        [](const TRiskyPiece& piece, std::int32_t at) { return piece.Start < at; });
    int seen = 0;
    for (auto risky = first; risky != RiskyPieces.end() && risky->Start < reach.Limit; ++risky) {
        if (++seen > kMostPieces) {
            reach.Limit = Start + 1;  // which prefixes hold too many is not worth working out
            break;
        }
        // From piece->End on, the prefixes hold this piece: the same tests as RiskOutOfReach.
        TRiskyPiece seenAs;
        if (!AtDepthOf(*risky, Start, End, seenAs)) {
            reach.Limit = std::min(reach.Limit, risky->End);
            continue;
        }
        const TRiskyPiece* piece = &seenAs;
        const bool canStart = CanStart(*piece, Start, Cuts);
        if (canStart && (piece->After & Cuts) != 0) {
            reach.Limit = std::min(reach.Limit, piece->End);
        } else if (canStart) {
            if (reach.ExceptionCount == TReach::kMostExceptions) {
                reach.Limit = std::min(reach.Limit, piece->End);
            } else {
                reach.Exceptions[reach.ExceptionCount++] = piece->End;
            }
        }
    }
    return reach;
}

bool TTextIndex::RiskOutOfReach(std::int32_t Start, std::int32_t End, std::uint16_t Cuts) const {
    if (!Balanced(Start, End)) return false;
    // A piece that is one bracket group, or ends with a call's, around a risky piece: the loop
    // below would find that group (GroupAround) to be the piece itself or a call's, so within
    // reach. Said at once, as this is asked at every level of a deep nesting.
    if (!Partner.empty() && Text[End - 1] == ')') {
        const std::int32_t open = Partner[End - 1];
        if (open >= Start && RiskyBefore[End - 1] != RiskyBefore[open + 1] &&
            (open == Start || IsRunCharacter(Text[open - 1])))
            return false;
    }
    int seen = 0;
    const auto first = std::lower_bound(
        RiskyPieces.begin(), RiskyPieces.end(), Start,
        [](const TRiskyPiece& piece, std::int32_t at) { return piece.Start < at; });
    for (auto risky = first; risky != RiskyPieces.end() && risky->Start < End; ++risky) {
        if (risky->End > End) continue;  // no piece of [Start, End) holds it whole
        TRiskyPiece seenAs;
        if (++seen > kMostPieces || !AtDepthOf(*risky, Start, End, seenAs)) return false;
        const TRiskyPiece* piece = &seenAs;
        const bool canStart = CanStart(*piece, Start, Cuts);
        const bool canEnd = piece->End == End || (piece->After & Cuts) != 0;
        if (canStart && canEnd) return false;
    }
    return true;
}

std::int32_t TTextIndex::FirstUnknownName(std::int32_t Start, std::int32_t End) const {
    const auto name =
        std::lower_bound(UnknownNames.begin(), UnknownNames.end(), Start,
                         [](const TName& Name, std::int32_t At) { return Name.Start < At; });
    return name != UnknownNames.end() && name->End <= End ? name->Start : -1;
}

}  // namespace quenmar::detail
