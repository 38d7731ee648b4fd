// How the recogniser searches: remembering answers, unwinding deep nesting, and the facts that
// let it skip pieces and split points that cannot hold.
#include "recognise/recogniser.h"

namespace quenmar::detail {

TOutcome TRecogniser::Ask(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top) {
    ++FAsked;
    return Top ? Resolve(Routine, Start, End) : Eval(Routine, Start, End);
}

// Too many routines in progress: the search unwinds to Resolve, which answers the pieces that
// were in progress innermost first, each with the pieces inside it remembered; that is the order
// in which the search would have finished them. Unwinding keeps the machine stack small however
// deeply brackets and chains nest. While it unwinds nothing is read or remembered, and every
// routine answers no at once.
TOutcome TRecogniser::Eval(TRoutine Routine, std::int32_t Start, std::int32_t End) {
    if (FUnwinding) return {};
    // The shortcuts first: they cost a few look-ups in sorted lists where the linear pass's table
    // costs a miss in a large one, and they only refuse what the pass would refuse too.
    // CannotHold, a few look-ups, before Shortcuts, which may look for the brackets around every
    // risky piece: only where the class cannot hold does it matter whether the shortcuts apply.
    if (FShortcuts && CannotHold(Routine, Start, End) && Shortcuts(Routine, Start, End)) return {};
    if (HoldsUnknownName(Routine, Start, End)) return {};
    if (FLinear) {
        TOutcome known;
        const TKnown answer = Known(Routine, Start, End, known);
        if (answer != TKnown::kUnknown) return known;
    }
    const std::uint64_t key = TOutcomeMemo::Key(Routine, Start, End);
    if (const TOutcome* known = FMemo.Find(key)) return *known;
    if (FInProgress.size() >= FMaxNesting) {
        FUnwinding = true;
        FUnfinished = FInProgress;
        FUnfinished.push_back({Routine, Start, End});
        return {};
    }
    FInProgress.push_back({Routine, Start, End});
    struct TFinish {
        std::vector<TPiece>& InProgress;
        ~TFinish() { InProgress.pop_back(); }
    } finish{FInProgress};
    const std::uint64_t asked = FAsked;
    const TOutcome outcome = Compute(Routine, Start, End, false);
    if (FUnwinding) return {};
    // With the shortcuts, rows G to C2 that answer without asking about another piece have
    // looked at a few positions at most, which costs no more to do again than to look up; around
    // a bracket nested n deep every one of them refuses so. Remembering only the others keeps the
    // memo to a few entries per level. Without the shortcuts, a split may pass over every
    // position of its operator without asking, so every answer is remembered; and so is one that
    // Resolve asked for (nothing else in progress), as the piece that was asked for it while
    // unwinding will ask again and must find it, else it would unwind again.
    const bool cheap = FShortcuts && FAsked == asked && Routine >= rNegation && Routine <= rCall2;
    if (!cheap || FInProgress.size() == 1) FMemo.Insert(key, outcome);
    return outcome;
}

// The pieces still to answer sit on FPending above the size it had on entry; a Resolve called
// while answering one of them leaves it as it found it.
TOutcome TRecogniser::Resolve(TRoutine Routine, std::int32_t Start, std::int32_t End) {
    const std::size_t base = FPending.size();
    FPending.push_back({Routine, Start, End});
    for (;;) {
        const TPiece piece = FPending.back();
        const TOutcome outcome = Eval(piece.Routine(), piece.Start(), piece.End());
        if (FUnwinding) {
            FUnwinding = false;
            // The unfinished pieces start with the one just asked, which is pending already.
            FPending.insert(FPending.end(), FUnfinished.begin() + 1, FUnfinished.end());
            continue;
        }
        FPending.pop_back();
        if (FPending.size() == base) return outcome;
    }
}

namespace {

// The rows an operand check admits after variable, number and bracketed term: the "then admits"
// column in recogniser.h, as rows of the linear pass.
bool Admits(TRecogniser::TRoutine Check, TLinearPass::TRow Row) {
    using R = TRecogniser;
    using L = TLinearPass;
    if (Row == L::kB || Row == L::kC1 || Row == L::kC2) return true;
    switch (Check) {
        case R::cNonSum:
            return Row != L::kS;
        case R::cSumRight:
            return Row != L::kG;
        case R::cFactorRight:
            return Row != L::kG && Row != L::kS && Row != L::kD;
        case R::cLeftFactor:
            return Row != L::kS && Row != L::kD && Row != L::kM;
        case R::cPowerOperand:
        case R::cNegationOperand:
            return Row == L::kP;
        default:  // cBase, cExponent
            return false;
    }
}

}  // namespace

// In a plain text each term is accepted by exactly one of rows G to C2 and B - the one the pass
// recorded - except a negated power of a literal such as "-2^2", which row P also accepts with the
// base "-2"; there the pass leaves row P to the search.
TRecogniser::TKnown TRecogniser::Known(TRoutine Routine, std::int32_t Start, std::int32_t End,
                                       TOutcome& Outcome) const {
    if (!FLinear) return TKnown::kUnknown;
    const TLinearPass::TTerm* term = FMemory.Linear.Find(Start, End);
    if (!term) return TKnown::kUnknown;
    using L = TLinearPass;
    const L::TRow row = term->Row;
    auto yes = [&](TRange Out1, TRange Out2 = {}, TStepKind Kind = skVariable) {
        Outcome = {true, Kind, Out1, Out2};
        return TKnown::kYes;
    };
    auto is = [&](L::TRow Row) {
        return row == Row ? yes(term->Out1, term->Out2, term->Kind) : TKnown::kNo;
    };
    const TRange stripped = row == L::kB ? term->Out1 : TRange{Start, End};
    switch (Routine) {
        case rWholeTerm:
            return yes(stripped);
        case rBracketed:
            return is(L::kB);
        case rNegation:
            return is(L::kG);
        case rSum:
            return is(L::kS);
        case rDifference:
            return is(L::kD);
        case rProduct:
            return is(L::kM);
        case rIntQuotient:
            return is(L::kI);
        case rRemainder:
            return is(L::kR);
        case rQuotient:
            return is(L::kQ);
        case rPower:
            return row == L::kG ? TKnown::kUnknown : is(L::kP);
        case rCall1:
            return is(L::kC1);
        case rCall2:
            return is(L::kC2);
        default:
            return Admits(Routine, row) ? yes(stripped, {}, skPower) : TKnown::kNo;
    }
}

bool TRecogniser::ReadLiteral(std::string_view Text, double& Value) const {
    return !FUnwinding && ReadNumber(Text, Value);
}

namespace {

constexpr std::uint16_t kOperatorCuts =
    kCutPlus | kCutMinus | kCutTimes | kCutSlash | kCutCaret | kCutDiv | kCutMod;

}  // namespace

// The "Cuts" lines of the grammar in recogniser.h: the operators of the rows that the operand
// checks let each routine reach.
std::uint16_t TRecogniser::CutsOf(TRoutine Routine) {
    using R = TRecogniser;
    switch (Routine) {
        case R::rWholeTerm:
        case R::rSum:
        case R::cSumRight:
            return kOperatorCuts | kCutNegation;
        case R::rDifference:
        case R::cNonSum:
            return (kOperatorCuts & ~kCutPlus) | kCutNegation;
        case R::rProduct:
        case R::cFactorRight:
            return kCutTimes | kCutSlash | kCutCaret | kCutDiv | kCutMod | kCutNegation;
        case R::rIntQuotient:
        case R::rRemainder:
        case R::rQuotient:
        case R::cLeftFactor:
            return kCutSlash | kCutCaret | kCutDiv | kCutMod | kCutNegation;
        case R::rNegation:
            return kCutCaret | kCutNegation;
        case R::rPower:
        case R::cPowerOperand:
        case R::cNegationOperand:
            return kCutCaret;
        default:  // bracketed terms, calls, bases and exponents cut only deeper inside
            return 0;
    }
}

bool TRecogniser::Shortcuts(TRoutine Routine, std::int32_t Start, std::int32_t End) const {
    return FShortcuts &&
           (FIndex.Quiet(Start, End) || FIndex.RiskOutOfReach(Start, End, CutsOf(Routine)));
}

// Every routine asks the left piece of a split first and the right one only once the left is
// accepted, and a piece holding an unknown name is never accepted. So a search of a piece holding
// one asks only pieces that hold it or lie before it: where those hold no literal that raises, or
// the shortcuts find none in reach, it refuses without reading one.
bool TRecogniser::HoldsUnknownName(TRoutine Routine, std::int32_t Start, std::int32_t End) const {
    if (!FShortcuts) return false;
    const std::int32_t name = FIndex.FirstUnknownName(Start, End);
    return name >= 0 && (FIndex.Quiet(Start, name) || Shortcuts(Routine, Start, End));
}

bool TRecogniser::ArgumentShortcuts(std::int32_t Start, std::int32_t End) const {
    return FShortcuts &&
           (FIndex.Quiet(Start, End) ||
            FIndex.RiskOutOfReach(Start, End, kOperatorCuts | kCutComma | kCutNegation));
}

// Facts every term obeys when names are plain: it is non-empty and balanced, begins and ends
// with a character a term can begin or end with, and holds at its own depth no operator that
// its class cannot take in (the "holds at its depth no" column in recogniser.h).
bool TRecogniser::CannotHold(TRoutine Routine, std::int32_t Start, std::int32_t End) const {
    if (Start >= End || !FIndex.Balanced(Start, End) || FIndex.NoTermEndsBefore[End]) return true;
    const char separator = FPascalNumberformat ? '.' : FSeparator;
    const char first = FText[Start], last = FText[End - 1];
    if (first == '*' || first == '/' || first == '^' || first == ')') return true;
    if (last == '*' || last == '/' || last == '^' || last == '(') return true;
    if ((first == ',' || last == ',') && separator != ',') return true;
    // Only a locale literal such as "1E+" ends with a sign.
    if ((last == '+' || last == '-') && FPascalNumberformat) return true;
    const std::int32_t depth = FIndex.Depth[Start];
    auto holds = [&](const TOccurrences& list, std::int32_t width = 1) {
        return list.FirstAtDepth(depth, Start, End - width) >= 0;
    };
    auto holdsBinary = [&](const TOccurrences& list) {
        return list.FirstAtDepth(depth, Start + 1, End - 1) >= 0;
    };
    switch (Routine) {
        case rBracketed:  // row B
            return first != '(' || last != ')';
        case rNegation:  // row G
            return first != '-';
        // Rows S, D, M, Q, P, I, R: a split needs its operator at the piece's own depth; rows C1,
        // C2 a name before the bracket.
        case rSum:
            return !holdsBinary(FIndex.Plus);
        case rDifference:
            return !holdsBinary(FIndex.Minus);
        case rProduct:
            return !holdsBinary(FIndex.Times);
        case rQuotient:
            return !holdsBinary(FIndex.Slash);
        case rPower:
            return !holdsBinary(FIndex.Caret);
        case rIntQuotient:
            return FIndex.Div.FirstAtDepth(depth, Start + 1, End - 3) < 0;
        case rRemainder:
            return FIndex.Mod.FirstAtDepth(depth, Start + 1, End - 3) < 0;
        case rCall1:
        case rCall2:
            return FIndex.NextBracket[Start] == Start || last != ')';
        case cNonSum:
            return holdsBinary(FIndex.BinaryPlus);
        case cFactorRight:
            return holdsBinary(FIndex.BinaryPlusMinus);
        case cLeftFactor:
            return holdsBinary(FIndex.BinaryPlusMinus) || holds(FIndex.Times);
        case cPowerOperand:
        case cNegationOperand:
        case cBase:
        case cExponent:
            if (holdsBinary(FIndex.BinaryPlusMinus) || holds(FIndex.Times) || holds(FIndex.Slash))
                return true;
            if (holds(FIndex.DivOutsideNames, 3) || holds(FIndex.ModOutsideNames, 3)) return true;
            return (Routine == cBase || Routine == cExponent) && holds(FIndex.Caret);
        default:
            return false;
    }
}

}  // namespace quenmar::detail
