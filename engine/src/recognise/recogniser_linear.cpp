// The linear pass over a plain text: one reading from left to right, with a stack of open
// brackets in place of recursion, that records every term's class and split.
#include "recognise/recogniser_linear.h"

#include <cmath>
#include <limits>

#include "arithmetic/fault_policy.h"
#include "read/number_reader.h"
#include "recognise/recogniser_index.h"

namespace quenmar::detail {

TStepKind PowerKindOf(double Exponent) {
    const std::int32_t n = TruncToInt32(Exponent);
    if (n != Exponent) return skPower;
    switch (n) {
        case 2:
            return skSquare;
        case 3:
            return skCube;
        case 4:
            return skFourthPower;
        default:
            return skIntPower;
    }
}

namespace {

bool IsOperatorChar(char c) {
    switch (c) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '^':
        case '(':
        case ')':
        case ',':
            return true;
        default:
            return false;
    }
}

bool IsDigits(std::string_view Text) {
    for (const char c : Text)
        if (c < '0' || c > '9') return false;
    return true;
}

// False where neither reader can read Text: after a sign it starts with a letter, and it is
// neither "PI" nor a fixed-dot literal with no mantissa ("E5").
bool MayBeNumber(std::string_view Text) {
    if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) Text.remove_prefix(1);
    if (Text.empty()) return false;
    const char first = Text[0];
    return !(first >= 'A' && first <= 'Z') || first == 'E' || Text == "PI";
}

// Whether TruncToInt32 takes Value without a fault.
bool FitsInt32(double Value) { return Value > -2147483649.0 && Value < 2147483648.0; }

}  // namespace

bool TLinearPass::Run(std::string_view Text, const TVariableTable& Variables,
                      const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                      bool PascalNumberformat, char Separator,
                      const TWordNames& NamesHoldingWords) {
    FText = Text;
    FVariables = &Variables;
    FFunctions1 = &Functions1;
    FFunctions2 = &Functions2;
    FPascal = PascalNumberformat;
    FSeparator = Separator;
    FNamesHoldingWords = &NamesHoldingWords;
    FTerms.clear();
    FItems.clear();
    FOpen.clear();
    FOperatorSign = -1;
    // Each term has an operator, a bracket or the D or M of a word of its own; reserving for them
    // all spares a long line the copies of a growing table.
    std::size_t marks = 0, opens = 0;
    for (const char c : Text) {
        marks += c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '(' || c == 'D' ||
                 c == 'M';
        opens += c == '(';
    }
    FTerms.reserve(marks);
    FItems.reserve(marks + 1);
    FOpen.reserve(opens);
    FLength = static_cast<std::int32_t>(Text.size());
    FSawOpaque = false;
    FValid = !Text.empty() && ReadText();
    FWhole = FValid && !FSawOpaque;
    if (!FValid) {
        // The text up to its last sum or difference before the first thing the pass cannot read
        // is read alone: its terms are pieces of the text, answered the same wherever they stand.
        std::int32_t depth = 0, end = 0;
        for (std::int32_t i = 0; i < FStop && i < FLength; ++i) {
            const char c = Text[i];
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (depth == 0 && (c == '+' || c == '-') && i > 0 && !IsOperatorChar(Text[i - 1]) &&
                !(FPascal && SignInsideLiteral(i)))
                end = i;
        }
        if (end > 0) {
            FTerms.clear();
            FItems.clear();
            FOpen.clear();
            FLength = end;
            FValid = ReadText();
        }
    }
    if (FValid) Index();
    ReleaseLongLineStorage();
    return FWhole;
}

// The reading's stacks serve only the reading, and the terms only a reading that went well; a
// long line's would stay beside the search's memory, so they are given back. A short line's are
// kept for the next compile.
void TLinearPass::ReleaseLongLineStorage() {
    constexpr std::size_t kKept = std::size_t{1} << 14;
    if (FItems.capacity() > kKept) std::vector<TItem>().swap(FItems);
    if (FOpen.capacity() > kKept) std::vector<TOpen>().swap(FOpen);
    if ((!FValid || FTerms.empty()) && FTerms.capacity() > kKept) std::vector<TTerm>().swap(FTerms);
}

const TLinearPass::TTerm* TLinearPass::Find(std::int32_t Start, std::int32_t End) const {
    if (!FValid || FTerms.empty()) return nullptr;
    for (std::size_t i = Home(Key(Start, End));; i = (i + 1) & FMask) {
        const std::int32_t slot = FSlots[i];
        if (slot == 0) return nullptr;
        const TTerm& term = FTerms[slot - 1];
        if (term.Start == Start && term.End == End) return &term;
    }
}

TRange TLinearPass::Stripped(std::int32_t Start, std::int32_t End) const {
    const TTerm* term = Find(Start, End);
    return term && term->Row == kB ? term->Out1 : TRange{Start, End};
}

void TLinearPass::Index() {
    std::size_t size = 16;
    while (size < 2 * FTerms.size()) size *= 2;
    FSlots.assign(size, 0);
    FMask = size - 1;
    FShift = 64 - static_cast<unsigned>(__builtin_ctzll(size));
    for (std::size_t t = 0; t < FTerms.size(); ++t) {
        const TTerm& term = FTerms[t];
        std::size_t i = Home(Key(term.Start, term.End));
        while (FSlots[i] != 0) i = (i + 1) & FMask;
        FSlots[i] = static_cast<std::int32_t>(t + 1);
    }
}

TLinearPass::TItem TLinearPass::Add(TRow Row, std::int32_t Start, std::int32_t End, TRange Out1,
                                    TRange Out2, TStepKind Kind, bool Opaque) {
    if (!Opaque) FTerms.push_back({Start, End, Out1, Out2, Row, Kind});
    return {Start, End, {Start, End}, 0, false, Opaque};
}

TLinearPass::TItem TLinearPass::Combine(const TItem& Left, const TItem& Right, TRow Row) {
    return Add(Row, Left.Start, Right.End, Left.Out, Right.Out, skVariable,
               Left.Opaque || Right.Opaque);
}

// A name or literal with no operator in it: a variable, or a literal that reads without a fault;
// else, an unknown name or a literal that raises, an opaque atom.
bool TLinearPass::ReadAtom(std::int32_t Start, std::int32_t End, TItem& Item) const {
    if (Start >= End) return false;
    const std::string_view text = FText.substr(Start, End - Start);
    Item = {Start, End, {Start, End}, 0, true, false};
    // "1E" before a sign may be the start of a literal such as "1E-5": the sign is then no
    // operator, and which it is only the search can tell.
    if (FText[End - 1] == 'E' && End < std::int32_t(FText.size()) && End != FOperatorSign &&
        (FText[End] == '+' || FText[End] == '-'))
        return false;
    // A run of digits reads as a number under both readers and cannot overflow.
    if (text.size() < 300 && IsDigits(text)) return true;
    if (MayBeNumber(text)) {
        double value;
        const TReading reading = TryReadNumber(text, FPascal, FSeparator, value);
        if (reading == TReading::kValue) return true;
        if (reading == TReading::kRaises) {
            Item.Opaque = true;  // a literal that raises: the search decides when
            return true;
        }
    }
    Item.Opaque = FVariables->FindUpper(text) == nullptr;
    return true;
}

namespace {

// 'D' or 'M' where the operator word DIV or MOD starts at At, else 0.
char WordAt(std::string_view Text, std::int32_t At) {
    if (At < 0 || std::size_t(At) + 3 > Text.size()) return 0;
    const std::string_view word = Text.substr(At, 3);
    return word == "DIV" ? 'D' : word == "MOD" ? 'M' : 0;
}

// A word at At that no other word overlaps.
char LoneWordAt(std::string_view Text, std::int32_t At) {
    const char word = WordAt(Text, At);
    if (!word) return 0;
    return WordAt(Text, At + 1) || WordAt(Text, At + 2) ? '?' : word;
}

}  // namespace

bool TLinearPass::SignIsOperator(std::int32_t Before, std::int32_t First, std::int32_t Sign) const {
    std::int32_t next = Sign + 1;
    while (next < FLength && !IsOperatorChar(FText[next])) ++next;
    std::int32_t starts[kMaxCandidates], ends[kMaxCandidates];
    std::size_t startCount = 0, endCount = 0;
    if (Before >= 0) starts[startCount++] = Before;
    starts[startCount++] = First;
    for (std::int32_t i = First; i + 3 <= Sign; ++i) {
        if (!WordAt(FText, i)) continue;
        if (i == First && !TermCanEndAt(First)) continue;  // no operator: "MODE+1"
        if (startCount == kMaxCandidates) return false;
        starts[startCount++] = i + 3;
    }
    for (std::int32_t i = Sign + 1; i < next; ++i) {
        if (!WordAt(FText, i)) continue;
        if (endCount + 1 == kMaxCandidates) return false;
        ends[endCount++] = i;
    }
    ends[endCount++] = next;
    for (std::size_t s = 0; s < startCount; ++s) {
        for (std::size_t e = 0; e < endCount; ++e) {
            if (starts[s] >= Sign) continue;
            double value;
            const std::string_view piece = FText.substr(starts[s], ends[e] - starts[s]);
            if (TryReadNumber(piece, FPascal, FSeparator, value) != TReading::kNoLiteral)
                return false;
        }
    }
    return true;
}

bool TLinearPass::SignInsideLiteral(std::int32_t At) const {
    return At > 0 && (FText[At] == '+' || FText[At] == '-') && FText[At - 1] == 'E' &&
           !TermCanEndWithE(FText, std::size_t(At));
}

bool TLinearPass::TermCanEndAt(std::int32_t At) const {
    if (At == 0) return false;
    switch (FText[At - 1]) {
        case '(':
        case ',':
        case '*':
        case '/':
        case '^':
            return false;
        case '+':
        case '-':
            // Only a locale literal such as "1E+" ends with a sign.
            return !FPascal && At >= 2 && (FText[At - 2] == 'E' || FText[At - 2] == 'e');
        default:
            // After a word the pass took for an operator no name ends, as none holds the word
            // there; other characters may end a term.
            return !(At >= 3 && LoneWordAt(FText, At - 3) && OperatorWordAt(At - 3) != '?');
    }
}

char TLinearPass::OperatorWordAt(std::int32_t At) const {
    const char word = LoneWordAt(FText, At);
    if (word == 'D' || word == 'M') {
        if (WithinAName(FText, std::size_t(At), word == 'D' ? "DIV" : "MOD", *FNamesHoldingWords))
            return '?';
    }
    return word;
}

// Reads the text left to right: operands and operators alternate, brackets and calls open and
// close, and each "+" segment is reduced by rows S, D, M, I, R, Q when its context closes.
bool TLinearPass::ReadText() {
    FPending = {};
    FAt = 0;
    FExpectOperand = true;
    const bool read = ReadItems();
    FStop = FAt;  // where the reading stopped, for a partial reading after a failure
    return read;
}

bool TLinearPass::ReadItems() {
    while (FAt <= FLength) {
        if (FExpectOperand) {
            if (!ReadOperand()) return false;
            continue;
        }
        if (FAt == FLength) break;
        const char c = FText[FAt];
        const bool read = c == ')' ? ReadClosingBracket() : c == ',' ? ReadComma() : ReadOperator();
        if (!read) return false;
    }
    if (!FOpen.empty() || FExpectOperand) return false;
    TItem whole;
    return Reduce(0, whole);
}

// Rows P and G around a complete primary (rows N, V, B, C1, C2): a "^" after it makes it a base,
// an exponent completes row P, and a pending "-" negates what stands. After it, FAt is where the
// next operator stands, or the exponent begins when it is a base.
bool TLinearPass::Finish(TItem Item, bool& ExpectOperand) {
    const std::int32_t next = Item.End;
    const bool caret = next < FLength && FText[next] == '^';
    if (!FPending.HasBase && caret) {
        FPending.HasBase = true;
        FPending.Base = Item;
        FAt = next + 1;
        ExpectOperand = true;
        return true;
    }
    if (FPending.HasBase) {
        if (caret) return false;  // "^" does not chain
        // Row P reads a literal exponent first, and its value chooses the kind.
        TStepKind kind = skPower;
        double value;
        bool opaque = FPending.Base.Opaque || Item.Opaque;
        if (Item.Atom && !Item.Opaque &&
            ReadNumber(FText.substr(Item.Start, Item.End - Item.Start), FPascal, FSeparator,
                       value)) {
            // An exponent beyond 32 bits raises when row P reads it.
            if (FitsInt32(value))
                kind = PowerKindOf(value);
            else
                opaque = true;
        }
        Item = Add(kP, FPending.Base.Start, Item.End, FPending.Base.Out, Item.Out, kind, opaque);
    }
    if (FPending.Minus >= 0)
        Item = Add(kG, FPending.Minus, Item.End, Item.Out, {}, skVariable, Item.Opaque);
    FSawOpaque |= Item.Opaque;
    Item.Operator = FPending.Operator;
    FItems.push_back(Item);
    FPending = {};
    ExpectOperand = false;
    return true;
}

// An operand: a "-" (row G at the start of a whole term, else the sign of a literal, row N), an
// opening bracket (rows B, C1, C2), or a run of names and literals (rows N, V, and I, R inside).
bool TLinearPass::ReadOperand() {
    if (FAt == FLength) return false;
    const char c = FText[FAt];
    if (c == '-') {
        if (FPending.Minus >= 0 || FPending.Sign >= 0) return false;
        // After an operator only the sign of a literal: no operand position but that of
        // a whole term admits row G, and every one admits row N.
        if (FPending.HasBase || FPending.Operator != 0) {
            FPending.Sign = FAt++;
            return true;
        }
        // Else a "-" that is no binary operator: only where a whole term starts.
        if (FAt > 0 && FText[FAt - 1] != '(' && FText[FAt - 1] != ',') return false;
        FPending.Minus = FAt++;
        return true;
    }
    if (FPending.Sign >= 0 && c == '(') return false;
    if (c == '(') {
        FOpen.push_back({FAt, std::int32_t(FItems.size()), -1, -1, FPending});
        FPending = {};
        ++FAt;
        return true;
    }
    if (IsOperatorChar(c)) return false;
    return ReadRun();
}

// A run between operators: names (row V) and literals (row N), split by the words DIV and MOD
// (rows I and R) where they are operators, or a call's name before its bracket (rows C1, C2).
bool TLinearPass::ReadRun() {
    std::int32_t runEnd = FAt;
    while (runEnd < FLength && !IsOperatorChar(FText[runEnd])) ++runEnd;
    // With the fixed-dot reader a sign after an "E" that no term can end with belongs to
    // the literal around it ("1E-5"): a split there fails whatever the pieces hold.
    while (FPascal && runEnd + 1 < FLength && SignInsideLiteral(runEnd)) {
        ++runEnd;
        while (runEnd < FLength && !IsOperatorChar(FText[runEnd])) ++runEnd;
    }
    if (runEnd < FLength && FText[runEnd - 1] == 'E' &&
        (FText[runEnd] == '+' || FText[runEnd] == '-')) {
        const std::int32_t before = FPending.Sign >= 0 ? FPending.Sign : FPending.Minus;
        if (!SignIsOperator(before, FAt, runEnd)) return false;
        FOperatorSign = runEnd;
    }
    // The run's pieces between the words DIV and MOD.
    std::int32_t pieceStart = FAt;
    for (std::int32_t i = FAt; i <= runEnd; ++i) {
        char word = i < runEnd ? OperatorWordAt(i) : 0;
        // A word where the operand begins is no operator (rows I and R need a left
        // piece): it is part of a name ("MODE"), and the letters after it are read on.
        if (word && i == pieceStart && !TermCanEndAt(i)) continue;
        // A word that may belong to a name: the rest of the run is one opaque atom, as
        // the search may read it in more than one way; a call's name is the search's.
        bool wordInName = false;
        if (word == '?') {
            if (FPending.Sign >= 0 || (runEnd < FLength && FText[runEnd] == '(')) return false;
            wordInName = true;
            word = 0;
            i = runEnd;
        }
        if (!word && i < runEnd) continue;
        const std::int32_t pieceEnd = i;
        if (pieceEnd == runEnd && runEnd < FLength && FText[runEnd] == '(') {
            // A call: the name, then its bracket.
            const std::string_view name = FText.substr(pieceStart, pieceEnd - pieceStart);
            if (name.empty() || FPending.Sign >= 0) return false;
            if (!FFunctions1->FindUpper(name) && !FFunctions2->FindUpper(name)) return false;
            FOpen.push_back({runEnd, std::int32_t(FItems.size()), pieceStart, -1, FPending});
            FPending = {};
            FAt = runEnd + 1;
            break;
        }
        TItem item;
        if (FPending.Sign >= 0) {
            // Not as a base: "-2^2" alone is a negation (row G), but as the right piece
            // of "1+-2^2" a power of -2 (row P), so the term's class depends on where
            // it stands.
            if (pieceEnd < FLength && FText[pieceEnd] == '^') return false;
            if (!ReadAtom(FPending.Sign, pieceEnd, item)) return false;
        } else if (FPending.Minus >= 0 && !FPending.HasBase &&
                   !(pieceEnd < FLength && FText[pieceEnd] == '^')) {
            // Row N before row G: "-" and the literal after it may read as one literal.
            if (ReadAtom(FPending.Minus, pieceEnd, item) &&
                !item.Opaque) {  // no name starts with "-"
                FPending.Minus = -1;
            } else if (!ReadAtom(pieceStart, pieceEnd, item)) {
                return false;
            }
        } else if (!ReadAtom(pieceStart, pieceEnd, item)) {
            return false;
        }
        if (wordInName) item.Opaque = true;
        bool operand = false;
        if (!Finish(item, operand)) return false;
        if (pieceEnd == runEnd) {
            FExpectOperand = operand;
            if (!operand) FAt = runEnd;
            break;
        }
        // A word follows: the next piece is an operand after it.
        if (operand) return false;
        FPending.Operator = word;
        pieceStart = i + 3;
        i += 2;
    }
    return true;
}

// A binary operator of rows S, D, M, Q ("+", "-", "*", "/") or I, R (the words DIV, MOD).
bool TLinearPass::ReadOperator() {
    const char c = FText[FAt];
    if (c == '+' || c == '-' || c == '*' || c == '/') {
        FPending.Operator = c;
        ++FAt;
        FExpectOperand = true;
        return true;
    }
    if (const char word = OperatorWordAt(FAt)) {
        if (word == '?') return false;
        FPending.Operator = word;
        FAt += 3;
        FExpectOperand = true;
        return true;
    }
    return false;
}

// The comma of row C2: the first argument is complete.
bool TLinearPass::ReadComma() {
    if (FOpen.empty() || FOpen.back().NameStart < 0 || FOpen.back().Comma >= 0) return false;
    TItem first;
    if (!Reduce(FOpen.back().FirstItem, first)) return false;
    first.Operator = 0;
    FItems.push_back(first);
    FOpen.back().Comma = FAt;
    FOpen.back().FirstItem = std::int32_t(FItems.size());
    ++FAt;
    FExpectOperand = true;
    return true;
}

// A closing bracket: completes row B, C1 or C2.
bool TLinearPass::ReadClosingBracket() {
    if (FOpen.empty()) return false;
    const TOpen open = FOpen.back();
    FOpen.pop_back();
    TItem inner;
    if (!Reduce(open.FirstItem, inner)) return false;
    const std::int32_t end = FAt + 1;
    TItem item;
    if (open.NameStart < 0) {
        item = Add(kB, open.Bracket, end, inner.Out, {}, skVariable, inner.Opaque);
        item.Out = inner.Out;
    } else {
        const std::string_view name = FText.substr(open.NameStart, open.Bracket - open.NameStart);
        if (open.Comma < 0) {
            if (!FFunctions1->FindUpper(name)) return false;
            item = Add(kC1, open.NameStart, end, inner.Out, {}, skVariable, inner.Opaque);
        } else {
            if (!FFunctions2->FindUpper(name)) return false;
            const TItem first = FItems.back();
            FItems.pop_back();
            item = Add(kC2, open.NameStart, end, first.Out, inner.Out, skVariable,
                       first.Opaque || inner.Opaque);
        }
    }
    FPending = open.Before;
    FAt = end;
    return Finish(item, FExpectOperand);
}

void TLinearPass::FoldRight(std::size_t From, std::size_t To, TRow Row) {
    for (; To > From + 1; --To) {
        TItem& left = FItems[To - 2];
        const char before = left.Operator;
        left = Combine(left, FItems[To - 1], Row);
        left.Operator = before;
    }
}

// Rows S, D, M, I, R, Q over the items since First, each with the operator before it:
// "+" segments grouped to the right, "-" chains inside them to the left; the same for "*" and the
// chains of "/", DIV and MOD inside a sum's operand. Built in place: every step writes at most
// one item where it has read one.
bool TLinearPass::Reduce(std::size_t First, TItem& Whole) {
    const std::size_t count = FItems.size();
    if (First >= count) return false;
    auto extend = [&](std::size_t At, const TItem& Right, TRow Row) {
        const char before = FItems[At].Operator;
        FItems[At] = Combine(FItems[At], Right, Row);
        FItems[At].Operator = before;
    };
    // The sum's operands: each a fold of its "*" segments, which are left chains.
    std::size_t written = First, product = First;
    for (std::size_t read = First; read < count; ++read) {
        const TItem item = FItems[read];
        switch (read == First ? 0 : item.Operator) {
            case '/':
                extend(written - 1, item, kQ);
                break;
            case 'D':
                extend(written - 1, item, kI);
                break;
            case 'M':
                extend(written - 1, item, kR);
                break;
            case '*':
                FItems[written++] = item;
                break;
            default:  // the first, or after "+" or "-": a new operand of the sum
                if (read != First) {
                    FoldRight(product, written, kM);
                    written = product + 1;
                }
                product = written;
                FItems[written++] = item;
        }
    }
    FoldRight(product, written, kM);
    written = product + 1;
    // The same shape one level up, with "+" and "-".
    std::size_t sum = First;
    for (std::size_t read = First + 1; read < written; ++read) {
        const TItem item = FItems[read];
        if (item.Operator == '+')
            FItems[++sum] = item;
        else
            extend(sum, item, kD);
    }
    FoldRight(First, sum + 1, kS);
    Whole = FItems[First];
    FItems.resize(First);
    return true;
}

}  // namespace quenmar::detail
