// The recognising routines, one per class of term, and the operand checks of the split positions.

#include <algorithm>

#include "arithmetic/fault_policy.h"
#include "recognise/recogniser.h"

namespace quenmar::detail {

namespace {

using R = TRecogniser;

// How the binary routines split (rows S, D, M, I, R, Q of the grammar in recogniser.h): the
// operator's positions, its width, and the checks of the left and right pieces.
struct TSplitRule {
    TOccurrences TTextIndex::*Positions;
    std::int32_t Width;
    char Operator;
    R::TRoutine Left, Right;
};

const TSplitRule& SplitRuleOf(R::TRoutine Routine) {
    static const TSplitRule sum{&TTextIndex::Plus, 1, '+', R::cNonSum, R::cSumRight};
    static const TSplitRule difference{&TTextIndex::Minus, 1, '-', R::cNonSum, R::cFactorRight};
    static const TSplitRule product{&TTextIndex::Times, 1, '*', R::cLeftFactor, R::cFactorRight};
    static const TSplitRule intQuotient{&TTextIndex::Div, 3, 'D', R::cLeftFactor, R::cPowerOperand};
    static const TSplitRule remainder{&TTextIndex::Mod, 3, 'M', R::cLeftFactor, R::cPowerOperand};
    static const TSplitRule quotient{&TTextIndex::Slash, 1, '/', R::cLeftFactor, R::cPowerOperand};
    switch (Routine) {
        case R::rSum:
            return sum;
        case R::rDifference:
            return difference;
        case R::rProduct:
            return product;
        case R::rIntQuotient:
            return intQuotient;
        case R::rRemainder:
            return remainder;
        default:
            return quotient;
    }
}

// The classes an operand position admits after variable, number and bracketed term: the "then
// admits" column of the operand checks in recogniser.h.
struct TClassList {
    const R::TRoutine* First;
    const R::TRoutine* Last;
    const R::TRoutine* begin() const { return First; }
    const R::TRoutine* end() const { return Last; }
};

TClassList ClassesOf(R::TRoutine Check) {
    static constexpr R::TRoutine nonSum[] = {R::rNegation,    R::rDifference, R::rProduct,
                                             R::rIntQuotient, R::rRemainder,  R::rQuotient,
                                             R::rPower,       R::rCall1,      R::rCall2};
    static constexpr R::TRoutine sumRight[] = {R::rSum,         R::rDifference, R::rProduct,
                                               R::rIntQuotient, R::rRemainder,  R::rQuotient,
                                               R::rPower,       R::rCall1,      R::rCall2};
    static constexpr R::TRoutine factorRight[] = {
        R::rProduct, R::rIntQuotient, R::rRemainder, R::rQuotient, R::rPower, R::rCall1, R::rCall2};
    static constexpr R::TRoutine leftFactor[] = {R::rNegation, R::rIntQuotient, R::rRemainder,
                                                 R::rQuotient, R::rPower,       R::rCall1,
                                                 R::rCall2};
    static constexpr R::TRoutine powerOperand[] = {R::rPower, R::rCall1, R::rCall2};
    static constexpr R::TRoutine call[] = {R::rCall1, R::rCall2};
    switch (Check) {
        case R::cNonSum:
            return {std::begin(nonSum), std::end(nonSum)};
        case R::cSumRight:
            return {std::begin(sumRight), std::end(sumRight)};
        case R::cFactorRight:
            return {std::begin(factorRight), std::end(factorRight)};
        case R::cLeftFactor:
            return {std::begin(leftFactor), std::end(leftFactor)};
        case R::cPowerOperand:
        case R::cNegationOperand:
            return {std::begin(powerOperand), std::end(powerOperand)};
        default:
            return {std::begin(call), std::end(call)};
    }
}

// Row W: the whole-term test tries the two-argument call before the one-argument call.
constexpr R::TRoutine kWholeTermClasses[] = {
    R::rNegation,  R::rSum,      R::rDifference, R::rProduct, R::rIntQuotient,
    R::rRemainder, R::rQuotient, R::rPower,      R::rCall2,   R::rCall1};

enum TAttempt { kNext, kRefuse, kHeld };

}  // namespace

template <typename TAttempt>
void TRecogniser::TryPositions(const std::int32_t* First, const std::int32_t* Last,
                               std::int32_t Start, std::int32_t End, std::int32_t Width,
                               TOutcome& Outcome, const TLeftRefusal& Refusal, TAttempt Attempt) {
    // A one-character operator in the last position refuses before it writes anything.
    const std::int32_t cap = Width == 1 ? End - 1 : End;
    for (const std::int32_t* at = First; at != Last; ++at) {
        if (*at < cap && Refusal.Covers(*at)) {
            const std::int32_t* next = std::lower_bound(at, Last, Refusal.NextUncovered(*at, cap));
            const std::int32_t lastAt = *(next - 1);
            Outcome.Out1 = {Start, lastAt};
            Outcome.Out2 = {lastAt + Width, End};
            at = next - 1;
            continue;
        }
        if (Attempt(*at) != kNext) break;
    }
}

// An attempt at a position where a piece does not balance writes the outputs and fails, as one
// that Refusal covers does: only the positions at the piece's own depth, and its first and last
// position, which refuse at once, are tried, and the outputs of the last position passed over
// are written as the search would have left them. A bracket nested n deep around a literal that
// raises thus costs n tries, not the square of n.
template <typename TAttempt>
void TRecogniser::TryBalancedPositions(const TOccurrences& Positions, std::int32_t Start,
                                       std::int32_t End, std::int32_t Width, TOutcome& Outcome,
                                       const TLeftRefusal& Refusal, TAttempt Attempt) {
    const auto within = Positions.Within(Start, End - Width + 1);
    const std::int32_t* const all = within.first;
    const std::int32_t* const allEnd = within.second;
    if (all == allEnd) return;
    const std::int32_t* tried = nullptr;  // the last position tried or passed over
    bool stopped = false;
    auto passOverUpTo = [&](std::int32_t At) {
        // The position before At, when it is one the search would have tried after the last.
        const std::int32_t* before = std::lower_bound(all, allEnd, At);
        if (before == all) return;
        --before;
        if (tried && *before <= *tried) return;
        Outcome.Out1 = {Start, *before};
        Outcome.Out2 = {*before + Width, End};
    };
    auto attempt = [&](std::int32_t At) {
        passOverUpTo(At);
        const auto result = Attempt(At);
        tried = std::lower_bound(all, allEnd, At);
        stopped = result != kNext;
        return result;
    };
    const std::int32_t depth = FIndex.Depth[Start];
    if (FIndex.Depth[End] == depth) {
        const auto [first, last] = Positions.AtDepth(depth, Start, End - Width);
        TryPositions(first, last, Start, End, Width, Outcome, Refusal, attempt);
        if (first != last && !stopped) tried = std::lower_bound(all, allEnd, *(last - 1));
    } else {
        // No position balances; the first and the last refuse at once.
        std::int32_t ends[2];
        int count = 0;
        if (*all == Start) ends[count++] = Start;
        if (Width == 1 && *(allEnd - 1) == End - 1 && End - 1 != Start) ends[count++] = End - 1;
        TryPositions(ends, ends + count, Start, End, Width, Outcome, Refusal, attempt);
    }
    if (!stopped) passOverUpTo(End);
}

bool TRecogniser::TLeftRefusal::Covers(std::int32_t At) const {
    Prepare();
    if (At < From || At >= Reach.Limit) return false;
    for (int i = 0; i < Reach.ExceptionCount; ++i)
        if (Reach.Exceptions[i] == At) return false;
    return true;
}

std::int32_t TRecogniser::TLeftRefusal::NextUncovered(std::int32_t At, std::int32_t Cap) const {
    Prepare();
    std::int32_t next = std::min(Cap, Reach.Limit);
    for (int i = 0; i < Reach.ExceptionCount; ++i)
        if (Reach.Exceptions[i] > At) next = std::min(next, Reach.Exceptions[i]);
    return next;
}

TRecogniser::TLeftRefusal TRecogniser::LeftRefusal(TRoutine Check, std::int32_t Start,
                                                   std::int32_t End) const {
    return {this, Check, Start, End};
}

// Mirrors the "holds at its depth no" column for the left checks cNonSum (rows S, D), cLeftFactor
// (rows M, I, R, Q) and cBase (row P): once a left piece holds one of these operators at its
// depth, every longer one does too.
void TRecogniser::TLeftRefusal::Prepare() const {
    if (Ready) return;
    Ready = true;
    From = End + 1;
    Reach = {};
    if (!Owner->FShortcuts || Start >= End) return;
    const TTextIndex& index = Owner->FIndex;
    const std::int32_t depth = index.Depth[Start];
    auto from = [&](const TOccurrences& list, std::int32_t Low, std::int32_t Width) {
        const std::int32_t at = list.FirstAtDepth(depth, Low, End - 1);
        if (at >= 0) From = std::min(From, at + Width);
    };
    switch (Check) {
        case cNonSum:
            from(index.BinaryPlus, Start + 1, 1);
            break;
        case cLeftFactor:
            from(index.BinaryPlusMinus, Start + 1, 1);
            from(index.Times, Start, 1);
            break;
        case cBase:
            from(index.BinaryPlusMinus, Start + 1, 1);
            for (const TOccurrences* list : {&index.Times, &index.Slash, &index.Caret})
                from(*list, Start, 1);
            from(index.DivOutsideNames, Start, 3);
            from(index.ModOutsideNames, Start, 3);
            break;
        default:
            return;
    }
    Reach = index.ReachOfPrefixes(Start, End, CutsOf(Check));
}

TOutcome TRecogniser::Compute(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top) {
    switch (Routine) {
        case rWholeTerm:
            return ComputeWholeTerm(Start, End, Top);
        case rBracketed:
            return ComputeBracketed(Start, End, Top);
        case rNegation:
            return ComputeNegation(Start, End, Top);
        case rSum:
        case rDifference:
        case rProduct:
        case rIntQuotient:
        case rRemainder:
        case rQuotient:
            return ComputeSplit(Routine, Start, End, Top);
        case rPower:
            return ComputePower(Start, End, Top);
        case rCall1:
            return ComputeCall1(Start, End, Top);
        case rCall2:
            return ComputeCall2(Start, End, Top);
        default:
            return ComputeOperand(Routine, Start, End, Top);
    }
}

TOutcome TRecogniser::ComputeWholeTerm(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    if (Start >= End) return outcome;
    const std::string_view text = Piece({Start, End});
    outcome.Out1 = {Start, End};
    double value;
    outcome.Yes = ReadLiteral(text, value) || FindVariable(text);
    if (!outcome.Yes && !Top && OnlyBrackets(Start, End)) return ComputeBracketNest(Start, End);
    for (const TRoutine routine : kWholeTermClasses) {
        if (outcome.Yes || FUnwinding) return outcome;
        outcome.Yes = Ask(routine, Start, End, Top).Yes;
    }
    if (outcome.Yes || FUnwinding) return outcome;
    return ComputeBracketed(Start, End, Top);
}

// A piece "(" ... ")" with no operator at its own depth: no literal or name (names hold no
// bracket where the shortcuts apply), and rows G to C1 find no position to split at, no sign and
// no name before the bracket, so they refuse without asking or reading anything; row B asks row
// W of the inside.
bool TRecogniser::OnlyBrackets(std::int32_t Start, std::int32_t End) const {
    if (!FShortcuts || End - Start < 2 || FText[Start] != '(' || FText[End - 1] != ')')
        return false;
    const std::int32_t depth = FIndex.Depth[Start];
    for (const TOccurrences* list : {&FIndex.Plus, &FIndex.Minus, &FIndex.Times, &FIndex.Slash,
                                     &FIndex.Caret, &FIndex.Div, &FIndex.Mod})
        if (list->FirstAtDepth(depth, Start + 1, End - 2) >= 0) return false;
    return true;
}

// Row W of a piece OnlyBrackets holds: row B of it, and so on inwards while the inside holds only
// brackets too, in a loop. The levels passed are neither stacked nor remembered: a piece between
// two brackets is asked about only by the level around it, so nothing asks about them again.
// The first level not passed is asked as row W would ask it, and remembered.
TOutcome TRecogniser::ComputeBracketNest(std::int32_t Start, std::int32_t End) {
    std::int32_t start = Start + 1, end = End - 1;
    TOutcome known;
    while (OnlyBrackets(start, end) && !FMemo.Find(TOutcomeMemo::Key(rWholeTerm, start, end)) &&
           Known(rWholeTerm, start, end, known) == TKnown::kUnknown) {
        ++start;
        --end;
    }
    TOutcome outcome;
    outcome.Out1 = {Start + 1, End - 1};
    const TOutcome inner = Ask(rWholeTerm, start, end, false);
    if (inner.Yes) {
        outcome.Out1 = inner.Out1;
        outcome.Yes = true;
    }
    return outcome;
}

TOutcome TRecogniser::ComputeBracketed(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    if (End - Start >= 1 && FText[Start] == '(' && FText[End - 1] == ')') {
        outcome.Out1 = {Start + 1, End - 1};
        const TOutcome inner = Ask(rWholeTerm, Start + 1, End - 1, Top);
        if (inner.Yes) {
            outcome.Out1 = inner.Out1;
            outcome.Yes = true;
        }
    }
    return outcome;
}

TOutcome TRecogniser::ComputeNegation(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    if (Start >= End || FText[Start] != '-') return outcome;
    outcome.Out1 = {Start + 1, End};
    const TOutcome operand = Ask(cNegationOperand, Start + 1, End, Top);
    if (operand.Yes) {
        outcome.Out1 = operand.Out1;
        outcome.Yes = true;
    }
    return outcome;
}

// Rows S and M over operands that are names or literals, "1+2+..." or "1*2*...": the search
// accepts the operand before the first "+" and asks cSumRight of the rest, which - holding a
// binary "+", so no name, literal or bracketed term - asks row S of it in turn; the same with "*",
// cFactorRight and row M. The walk follows such a chain without recursing, down to the first rest
// it cannot pass, and asks that as the search does. Its yes, or the fault it raises, is the answer
// of the whole chain; after a no the search takes the chain itself.
bool TRecogniser::WalkChain(TRoutine Routine, std::int32_t Start, std::int32_t End,
                            TOutcome& Outcome) {
    const bool sum = Routine == rSum;
    const auto [first, last] = (sum ? FIndex.Plus : FIndex.Times).Within(Start, End);
    std::int32_t at = Start, firstSplit = -1, levels = 0;
    for (const std::int32_t* split = first; split != last; ++split, ++levels) {
        if (*split == at || *split >= End - 1 || !FIndex.Balanced(*split + 1, End) ||
            !FIndex.Quiet(at, *split))
            break;
        bool atom = true;
        for (std::int32_t i = at; atom && i < *split; ++i)
            atom = std::string_view("+-*/^(),").find(FText[i]) == std::string_view::npos;
        if (!atom) break;
        // Beyond the first split, the rest [at, End) is a cSumRight or cFactorRight: no literal
        // reads it when its first "+" is binary (a "*" always is), nor does reading it raise
        // unless it is a risky piece itself.
        if (levels > 0) {
            if (sum &&
                FIndex.BinaryPlus.FirstAtDepth(FIndex.Depth[*split], *split, *split) != *split)
                break;
            const auto risky = std::lower_bound(
                FIndex.RiskyPieces.begin(), FIndex.RiskyPieces.end(), at,
                [](const TRiskyPiece& Piece, std::int32_t At) { return Piece.Start < At; });
            if (risky != FIndex.RiskyPieces.end() && risky->Start == at && risky->End == End) break;
        }
        double value;
        const std::string_view operand = Piece({at, *split});
        if (!FindVariable(operand) && !ReadNumber(operand, value)) break;
        if (levels == 0) firstSplit = *split;
        at = *split + 1;
    }
    if (levels == 0) return false;
    const TOutcome rest = Ask(sum ? cSumRight : cFactorRight, at, End, false);
    if (FUnwinding || !rest.Yes) return false;
    Outcome = {true,
               skVariable,
               {Start, firstSplit},
               levels == 1 ? rest.Out1 : TRange{firstSplit + 1, End}};
    return true;
}

TOutcome TRecogniser::ComputeSplit(TRoutine Routine, std::int32_t Start, std::int32_t End,
                                   bool Top) {
    if ((Routine == rSum || Routine == rProduct) && !Top && FShortcuts) {
        TOutcome chain;
        if (WalkChain(Routine, Start, End, chain)) return chain;
        if (FUnwinding) return {};
    }
    const TSplitRule& rule = SplitRuleOf(Routine);
    const TOccurrences& positions = FIndex.*rule.Positions;
    const std::int32_t width = rule.Width;
    TOutcome outcome;
    auto attempt = [&](std::int32_t at) {
        if (at == Start) return width == 3 || rule.Operator == '-' ? kNext : kRefuse;
        if (width == 1 && at == End - 1) return kRefuse;
        outcome.Out1 = {Start, at};
        outcome.Out2 = {at + width, End};
        if (!FIndex.Balanced(Start, at) || !FIndex.Balanced(at + width, End)) return kNext;
        const TOutcome left = Ask(rule.Left, Start, at, Top);
        if (FUnwinding) return kRefuse;
        if (!left.Yes) return kNext;
        outcome.Out1 = left.Out1;
        if (at + width == End) return kNext;  // an empty right piece is never accepted
        const TOutcome right = Ask(rule.Right, at + width, End, Top);
        if (FUnwinding) return kRefuse;
        if (!right.Yes) return kNext;
        outcome.Out2 = right.Out1;
        outcome.Yes = true;
        return kHeld;
    };

    if (Top || !Shortcuts(Routine, Start, End)) {
        TryBalancedPositions(positions, Start, End, width, outcome,
                             LeftRefusal(rule.Left, Start, End), attempt);
        return outcome;
    }

    // Only split points at the piece's own depth can balance, and of those only the ones the
    // operand classes leave open.
    if (!FIndex.Balanced(Start, End)) return outcome;
    if (width == 1 && FText[Start] == rule.Operator && rule.Operator != '-') return outcome;
    const std::int32_t depth = FIndex.Depth[Start];
    const std::int32_t lastAt = End - width;
    std::int32_t low = Start + 1, high = lastAt;
    auto firstBinaryPlus = [&] {
        const std::int32_t at = FIndex.BinaryPlus.FirstAtDepth(depth, Start + 1, End - 1);
        return at < 0 ? lastAt : std::min(at, lastAt);
    };
    auto single = [&](std::int32_t at) {
        if (at >= 0) attempt(at);
        return outcome;
    };
    switch (Routine) {
        case rSum:  // row S: the left piece is a cNonSum, which holds no binary "+"
            high = firstBinaryPlus();
            break;
        case rDifference: {  // row D: nor may the right piece, a cFactorRight, hold a binary + or -
            high = firstBinaryPlus();
            const std::int32_t binary =
                FIndex.BinaryPlusMinus.LastAtDepth(depth, Start + 1, End - 1);
            if (binary >= 0) low = std::max(low, binary - 1);
            break;
        }
        case rProduct:  // row M: the left piece, a cLeftFactor, holds no "*"
            return single(positions.FirstAtDepth(depth, low, high));
        case rQuotient:  // row Q: the right piece, a cPowerOperand, holds no "/"
            return single(positions.LastAtDepth(depth, low, high));
        case rIntQuotient:  // rows I, R: nor a DIV or MOD that is not part of a name
        case rRemainder: {
            const TOccurrences& operators =
                Routine == rIntQuotient ? FIndex.DivOutsideNames : FIndex.ModOutsideNames;
            low = std::max(low, operators.LastAtDepth(depth, low, high));
            break;
        }
        default:
            break;
    }
    const auto [first, last] = positions.AtDepth(depth, low, high);
    for (const auto* at = first; at != last; ++at)
        if (attempt(*at) != kNext) break;
    return outcome;
}

TOutcome TRecogniser::ComputePower(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    auto attempt = [&](std::int32_t at) {
        if (at == Start || at == End - 1) return kRefuse;
        outcome.Out1 = {Start, at};
        outcome.Out2 = {at + 1, End};
        if (!FIndex.Balanced(Start, at) || !FIndex.Balanced(at + 1, End)) return kNext;
        const TOutcome base = Ask(cBase, Start, at, Top);
        if (FUnwinding) return kRefuse;
        if (!base.Yes) return kNext;
        outcome.Out1 = base.Out1;
        const TOutcome exponent = Ask(cExponent, at + 1, End, Top);
        if (FUnwinding) return kRefuse;
        if (!exponent.Yes) return kNext;
        outcome.Out2 = exponent.Out1;
        outcome.Kind = exponent.Kind;
        outcome.Yes = true;
        return kHeld;
    };
    if (Top || !Shortcuts(rPower, Start, End)) {
        const auto [first, last] = FIndex.Caret.Within(Start, End);
        TryPositions(first, last, Start, End, 1, outcome, LeftRefusal(cBase, Start, End), attempt);
        return outcome;
    }
    // Row P: a base (cBase) holds no "^", so only the first one at the piece's depth can split.
    if (!FIndex.Balanced(Start, End) || FText[Start] == '^') return outcome;
    const std::int32_t at = FIndex.Caret.FirstAtDepth(FIndex.Depth[Start], Start + 1, End - 1);
    if (at >= 0) attempt(at);
    return outcome;
}

TOutcome TRecogniser::ComputeCall1(std::int32_t Start, std::int32_t End, bool Top) {
    const std::int32_t bracket = FIndex.NextBracket[Start];
    if (bracket >= End || bracket == Start) return {};
    if (!FindFunction1(Piece({Start, bracket}))) return {};
    return ComputeBracketed(bracket, End, Top);
}

TOutcome TRecogniser::ComputeCall2(std::int32_t Start, std::int32_t End, bool Top) {
    const std::int32_t bracket = FIndex.NextBracket[Start];
    if (bracket >= End || bracket == Start || FText[End - 1] != ')') return {};
    if (!FindFunction2(Piece({Start, bracket}))) return {};
    return ComputeSplitArguments(bracket + 1, End - 1, Top);
}

TOutcome TRecogniser::ComputeSplitArguments(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    auto attempt = [&](std::int32_t at) {
        if (at == Start || at == End - 1) return kRefuse;
        outcome.Out1 = {Start, at};
        const TOutcome first = Ask(rWholeTerm, Start, at, Top);
        if (FUnwinding) return kRefuse;
        if (!first.Yes) return kNext;
        outcome.Out1 = first.Out1;
        outcome.Out2 = {at + 1, End};
        const TOutcome second = Ask(rWholeTerm, at + 1, End, Top);
        if (FUnwinding) return kRefuse;
        if (!second.Yes) return kNext;
        outcome.Out2 = second.Out1;
        outcome.Yes = true;
        return kHeld;
    };
    if (Top || !ArgumentShortcuts(Start, End)) {
        const auto [first, last] = FIndex.Comma.Within(Start, End);
        for (const std::int32_t* at = first; at != last; ++at)
            if (attempt(*at) != kNext) break;
        return outcome;
    }
    // Row C2: a whole term is balanced, so only commas at the inside's own depth can split it.
    if (!FIndex.Balanced(Start, End)) return outcome;
    const auto [first, last] = FIndex.Comma.AtDepth(FIndex.Depth[Start], Start, End - 1);
    for (const auto* at = first; at != last; ++at)
        if (attempt(*at) != kNext) break;
    return outcome;
}

TOutcome TRecogniser::ComputeOperand(TRoutine Check, std::int32_t Start, std::int32_t End,
                                     bool Top) {
    TOutcome outcome;
    outcome.Out1 = {Start, End};
    const std::string_view text = Piece(outcome.Out1);
    double value;
    auto accept = [&](TStepKind kind = skPower) {
        outcome.Kind = kind;
        outcome.Yes = true;
        return outcome;
    };
    auto bracketed = [&] {
        const TOutcome inner = ComputeBracketed(Start, End, Top);
        if (inner.Yes) outcome.Out1 = inner.Out1;
        return inner.Yes;
    };
    if (Check == cExponent) {
        if (ReadLiteral(text, value)) return accept(PowerKindOf(value));
        if (FindVariable(text) || bracketed()) return accept();
    } else if (Check == cNegationOperand) {
        if (bracketed() || ReadLiteral(text, value) || FindVariable(text)) return accept();
    } else {
        if (FindVariable(text) || ReadLiteral(text, value) || bracketed()) return accept();
    }
    for (const TRoutine routine : ClassesOf(Check)) {
        if (FUnwinding) break;
        if (Ask(routine, Start, End, Top).Yes) return accept();
    }
    return outcome;
}

}  // namespace quenmar::detail
