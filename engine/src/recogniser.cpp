/*
 * Decides which class of term a piece of the expression is and where its operands lie, working on
 * index ranges into one root text. A call from outside goes through FromOutside to Resolve, which
 * drives Eval; Eval tries the shortcuts and the memo, and otherwise has Compute run the routine
 * for that class, which asks about smaller pieces through Ask. The memo, the stack of pieces in
 * progress and the unwinding flag are shared between these calls. While the flag is set a no means
 * only "not answered yet", so a routine checks FUnwinding before it acts on a no or tries the next
 * split.
 */
#include "recogniser.h"

#include <algorithm>
#include <cctype>

#include "fault_policy.h"
#include "number_reader.h"
#include "quenmar/decimal_separator.h"

namespace quenmar::detail {

namespace {

using R = TRecogniser;

// How the binary routines split: the operator's positions, its width, and the checks of the
// left and right pieces (the operand table).
struct TSplitRule {
    // A pointer to member, so that the static rules serve every recogniser; ComputeSplit applies
    // it to its own FIndex.
    TOccurrences TTextIndex::*Positions;
    std::int32_t Width;
    // Compared with text only when Width is 1; the 'D' and 'M' of the three-letter operators
    // merely fill the field.
    char Operator;
    R::TRoutine Left, Right;
};

// The operand checks decide how chains group. A sum admits a sum on its right only, so "A+B+C"
// splits into "A" and "B+C"; a quotient admits one on its left only, so "A/B/C" splits into "A/B"
// and "C". A routine without a case gets the quotient's rule, so only the six split routines may
// be passed.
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

// The classes an operand position admits after variable, number and bracketed term.
struct TClassList {
    // Both pointers go into the static arrays of ClassesOf, so a list stays valid after that call
    // returns; Last is one past the end.
    const R::TRoutine* First;
    const R::TRoutine* Last;
    const R::TRoutine* begin() const { return First; }
    const R::TRoutine* end() const { return Last; }
};

// ComputeOperand asks the classes in the order given here, and its answer is the same whichever of
// them says yes. The default serves cBase and cExponent, which admit no power: with plain names
// "2^3^2" is refused, as neither "3^2" can be an exponent nor "2^3" a base.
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
    // Shared by the operand of a negation, which places the sign between "^" and "/": "-A^2"
    // negates "A^2", while "-A/B" is a quotient whose left piece is "-A", since leftFactor admits
    // a negation.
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

// The whole-term test tries the two-argument call before the one-argument call.
constexpr R::TRoutine kWholeTermClasses[] = {
    R::rNegation,  R::rSum,      R::rDifference, R::rProduct, R::rIntQuotient,
    R::rRemainder, R::rQuotient, R::rPower,      R::rCall2,   R::rCall1};

// The kind of "^" with a literal exponent; an integer part beyond 32 bits raises EInvalidOp.
TStepKind PowerKindOf(double Exponent) {
    const std::int32_t n = TruncToInt32(Exponent);
    // Truncation changes the value only if there is a fraction: 2.5 becomes 2, differs, and stays
    // a general power, while 2.0 goes on to skSquare. Whole exponents without a case, such as 0, 1
    // or -1, become skIntPower.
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

// Names made of characters that no operator, bracket or comma uses: then every term has
// properly nested brackets, and the signs inside it are of the kinds TTextIndex knows.
bool IsPlainName(std::string_view Name) {
    return !Name.empty() && Name.find_first_of("()+-*/^,") == std::string_view::npos;
}

// A comma passes, as CannotHold allows for it at the ends of a piece; letters, digits, operators
// and brackets do not, as they already have a meaning in the text. The cast is needed because
// isalnum is undefined for negative char values.
bool IsPlainSeparator(char Separator) {
    const auto c = static_cast<unsigned char>(Separator);
    return c != 0 && !std::isalnum(c) && c != '_' &&
           std::string_view("()+-*/^").find(Separator) == std::string_view::npos;
}

// What one split point says about the search: go on to the next, stop with a no, or stop with a
// yes. The loops stop alike for kRefuse and kHeld; outcome.Yes tells the two apart.
enum TAttempt { kNext, kRefuse, kHeld };

}  // namespace

// Compares only the number of opening and closing brackets, not their order: ")(" gives -1, then
// 0, and so counts as balanced, as does empty text.
bool BracketsBalance(std::string_view Text) {
    std::int64_t count = 0;
    for (char c : Text) count += c == '(' ? 1 : c == ')' ? -1 : 0;
    return count == 0;
}

// Members are initialised in the order the class declares them, so FSeparator must be declared
// before FIndex and FShortcuts, which both read it.
TRecogniser::TRecogniser(std::string_view Root, const TVariableTable& Variables,
                         const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                         bool PascalNumberformat, TRecogniserOptions Options)
    : FText(Root),
      FVariables(Variables),
      FFunctions1(Functions1),
      FFunctions2(Functions2),
      FPascalNumberformat(PascalNumberformat),
      FSeparator(DecimalSeparator()),
      FIndex(Root, PascalNumberformat, FSeparator),
      FShortcuts(Options.Shortcuts && (PascalNumberformat || IsPlainSeparator(FSeparator))),
      FMaxNesting(Options.MaxNesting) {
    // One name that is not plain, in any of the three tables, turns the shortcuts off for the
    // whole recogniser. A name such as "DIVISOR" is plain but makes a DIV found in the text
    // ambiguous, so the places that rely on DIV or MOD being an operator ask these two flags.
    auto survey = [&](std::string_view name) {
        if (!IsPlainName(name)) FShortcuts = false;
        FNamesHoldDiv = FNamesHoldDiv || name.find("DIV") != std::string_view::npos;
        FNamesHoldMod = FNamesHoldMod || name.find("MOD") != std::string_view::npos;
    };
    for (const auto& entry : FVariables.Names()) survey(entry.first);
    for (const auto& entry : FFunctions1.Names()) survey(entry.first);
    for (const auto& entry : FFunctions2.Names()) survey(entry.first);
}

bool TRecogniser::ReadNumber(std::string_view Text, double& NumberValue) const {
    // The qualifier is needed: the member of the same name hides the free function inside the
    // class.
    return detail::ReadNumber(Text, FPascalNumberformat, FSeparator, NumberValue);
}

// A name entered with a null cell comes back as null too, and so counts as unknown to the callers,
// which test only the pointer.
double* TRecogniser::FindVariable(std::string_view Text) const {
    double* const* cell = FVariables.Find(Text);
    return cell ? *cell : nullptr;
}

// As with variables, a null routine stored under a name makes ComputeCall1 refuse the call.
TStepProc TRecogniser::FindFunction1(std::string_view Name) const {
    const TStepProc* routine = FFunctions1.Find(Name);
    return routine ? *routine : nullptr;
}

TStepProc TRecogniser::FindFunction2(std::string_view Name) const {
    const TStepProc* routine = FFunctions2.Find(Name);
    return routine ? *routine : nullptr;
}

// ---- The routines as called from outside, outputs delivered ----

std::int32_t TRecogniser::StartOf(std::string_view Text) const {
    // Text must be a view into the root's own characters, not an equal copy, because the position
    // comes from subtracting pointers. In the root "A+(B)" the view of "B" gives 3.
    return static_cast<std::int32_t>(Text.data() - FText.data());
}

// Outputs are delivered on a no as well, holding what the last attempt wrote; a range that was not
// written leaves the caller's view as it was. Routines with a single output pass null for the
// second.
bool TRecogniser::Deliver(const TOutcome& Outcome, std::string_view* Out1,
                          std::string_view* Out2) const {
    if (Out1 && Outcome.Out1.Written()) *Out1 = Piece(Outcome.Out1);
    if (Out2 && Outcome.Out2.Written()) *Out2 = Piece(Outcome.Out2);
    return Outcome.Yes;
}

// A yes and its outputs are the same however the search went, so the remembered answer serves.
// A no is searched for again literally, for what its last attempt left in the outputs.
TOutcome TRecogniser::FromOutside(TRoutine Routine, std::string_view Text) {
    const std::int32_t start = StartOf(Text);
    const std::int32_t end = start + static_cast<std::int32_t>(Text.size());
    const TOutcome outcome = Resolve(Routine, start, end);
    // Passing true for Top makes the split loops walk every operator instead of the shortened
    // range. The questions inside still go through Resolve, so they profit from the memo.
    return outcome.Yes ? outcome : Compute(Routine, start, end, true);
}

#define QUENMAR_TOP(Routine, Text) FromOutside(Routine, Text)

// On a yes Text loses its enclosing brackets, "((A+B))" becoming "A+B". On a no it is left alone,
// unlike the outputs of the other routines.
bool TRecogniser::IsWholeTerm(std::string_view& Text) {
    const TOutcome outcome = QUENMAR_TOP(rWholeTerm, Text);
    if (outcome.Yes) Text = Piece(outcome.Out1);
    return outcome.Yes;
}

// Nested brackets fall away together, so "((A))" gives "A". For "(A+)" the answer is no, yet Inner
// becomes "A+".
bool TRecogniser::RecogniseBracketed(std::string_view Text, std::string_view& Inner) {
    return Deliver(QUENMAR_TOP(rBracketed, Text), &Inner, nullptr);
}

bool TRecogniser::RecogniseNegation(std::string_view Text, std::string_view& Operand) {
    return Deliver(QUENMAR_TOP(rNegation, Text), &Operand, nullptr);
}

bool TRecogniser::RecogniseSum(std::string_view Text, std::string_view& Left,
                               std::string_view& Right) {
    return Deliver(QUENMAR_TOP(rSum, Text), &Left, &Right);
}

bool TRecogniser::RecogniseDifference(std::string_view Text, std::string_view& Left,
                                      std::string_view& Right) {
    return Deliver(QUENMAR_TOP(rDifference, Text), &Left, &Right);
}

// The left factor may not be a product but the right one may hold products and quotients, so
// "A*B/C" is "A" times "B/C", and "A/B*C" is "A/B" times "C".
bool TRecogniser::RecogniseProduct(std::string_view Text, std::string_view& Left,
                                   std::string_view& Right) {
    return Deliver(QUENMAR_TOP(rProduct, Text), &Left, &Right);
}

bool TRecogniser::RecogniseIntQuotient(std::string_view Text, std::string_view& Left,
                                       std::string_view& Right) {
    return Deliver(QUENMAR_TOP(rIntQuotient, Text), &Left, &Right);
}

bool TRecogniser::RecogniseRemainder(std::string_view Text, std::string_view& Left,
                                     std::string_view& Right) {
    return Deliver(QUENMAR_TOP(rRemainder, Text), &Left, &Right);
}

bool TRecogniser::RecogniseQuotient(std::string_view Text, std::string_view& Left,
                                    std::string_view& Right) {
    return Deliver(QUENMAR_TOP(rQuotient, Text), &Left, &Right);
}

// Kind is written only on a yes, while Base and Exponent may change on a no. "A^2" gives skSquare,
// but "A^(2)" gives skPower, as only an exponent that is itself a literal selects a special kind.
bool TRecogniser::RecognisePower(std::string_view Text, std::string_view& Base,
                                 std::string_view& Exponent, TStepKind& Kind) {
    const TOutcome outcome = QUENMAR_TOP(rPower, Text);
    if (outcome.Yes) Kind = outcome.Kind;
    return Deliver(outcome, &Base, &Exponent);
}

bool TRecogniser::RecogniseCall1(std::string_view Text, std::string_view& Argument) {
    return Deliver(QUENMAR_TOP(rCall1, Text), &Argument, nullptr);
}

bool TRecogniser::RecogniseCall2(std::string_view Text, std::string_view& Argument1,
                                 std::string_view& Argument2) {
    return Deliver(QUENMAR_TOP(rCall2, Text), &Argument1, &Argument2);
}

// Inside is the text between the call's brackets, without them. This level is computed afresh on
// each call; only the questions about the two arguments reach the memo.
bool TRecogniser::SplitArguments(std::string_view Inside, std::string_view& Argument1,
                                 std::string_view& Argument2) {
    const std::int32_t start = StartOf(Inside);
    const TOutcome outcome =
        ComputeSplitArguments(start, start + static_cast<std::int32_t>(Inside.size()), true);
    return Deliver(outcome, &Argument1, &Argument2);
}

#undef QUENMAR_TOP

// ---- Remembering, and answering deep pieces first ----

TOutcome TRecogniser::Ask(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top) {
    // A routine run from outside has no Resolve above it to catch an unwinding, so each of its
    // questions needs a Resolve of its own. Inside a search the plain Eval is used, and an
    // unwinding passes up to the Resolve already running.
    return Top ? Resolve(Routine, Start, End) : Eval(Routine, Start, End);
}

// Too many routines in progress: the search unwinds to Resolve, which answers the pieces that
// were in progress innermost first, each with the pieces inside it remembered; that is the order
// in which the search would have finished them. Unwinding keeps the machine stack small however
// deeply brackets and chains nest. While it unwinds nothing is read or remembered, and every
// routine answers no at once.
TOutcome TRecogniser::Eval(TRoutine Routine, std::int32_t Start, std::int32_t End) {
    if (FUnwinding) return {};
    // Refused before the memo is consulted, so such pieces take up no entry in it.
    if (Shortcuts(Start, End) && CannotHold(Routine, Start, End)) return {};
    const std::uint64_t key = TOutcomeMemo::Key(Routine, Start, End);
    if (const TOutcome* known = FMemo.Find(key)) return *known;
    // The limit must be at least 1. With 0 the first piece would unwind before it was computed,
    // and Resolve would ask it again without end.
    if (FInProgress.size() >= FMaxNesting) {
        FUnwinding = true;
        // The copy runs from the outermost piece to the innermost, and the piece that met the
        // limit is added last, so Resolve, which works from the back, answers that one first.
        FUnfinished = FInProgress;
        FUnfinished.push_back({Routine, Start, End});
        return {};
    }
    FInProgress.push_back({Routine, Start, End});
    // A destructor does the popping so that the entry goes on every way out, including an
    // exception raised while a literal exponent is judged.
    struct TFinish {
        std::vector<TPiece>& InProgress;
        ~TFinish() { InProgress.pop_back(); }
    } finish{FInProgress};
    const TOutcome outcome = Compute(Routine, Start, End, false);
    // The outcome is incomplete here. Stored in the memo, its no would stand for good and the
    // piece would be refused when asked again.
    if (FUnwinding) return {};
    FMemo.Insert(key, outcome);
    return outcome;
}

// Must be entered with nothing in progress, so that the first unfinished piece is the one just
// asked. With a limit of 2 and nested pieces P0, P1, P2, asking P2 unwinds and pending becomes P0,
// P1, P2. P2 is answered and remembered, then P1 finds it in the memo and completes, then P0.
TOutcome TRecogniser::Resolve(TRoutine Routine, std::int32_t Start, std::int32_t End) {
    std::vector<TPiece> pending{{Routine, Start, End}};
    for (;;) {
        const TPiece piece = pending.back();
        const TOutcome outcome = Eval(piece.Routine, piece.Start, piece.End);
        if (FUnwinding) {
            // By now every Eval of the search has returned and taken its piece off FInProgress, so
            // the next one starts with the full depth to use.
            FUnwinding = false;
            // The unfinished pieces start with the one just asked, which is pending already.
            pending.insert(pending.end(), FUnfinished.begin() + 1, FUnfinished.end());
            continue;
        }
        pending.pop_back();
        // The piece first asked for lies at the bottom, so the outcome that empties the list is
        // its own.
        if (pending.empty()) return outcome;
    }
}

// Value is not written while unwinding, so callers may use it only after a yes.
bool TRecogniser::ReadLiteral(std::string_view Text, double& Value) const {
    return !FUnwinding && ReadNumber(Text, Value);
}

// Two conditions, one for the whole recogniser and one for this piece: names and separator must be
// plain, and the index must report the range as quiet. Otherwise the routines search literally.
bool TRecogniser::Shortcuts(std::int32_t Start, std::int32_t End) const {
    return FShortcuts && FIndex.Quiet(Start, End);
}

// Facts every term obeys when names are plain: it is non-empty and balanced, begins and ends
// with a character a term can begin or end with, and holds at its own depth no operator that
// its class cannot take in.
bool TRecogniser::CannotHold(TRoutine Routine, std::int32_t Start, std::int32_t End) const {
    // The test for an empty piece must come first, as the lines below read its first and last
    // characters.
    if (Start >= End || !FIndex.Balanced(Start, End)) return true;
    const char separator = FPascalNumberformat ? '.' : FSeparator;
    const char first = FText[Start], last = FText[End - 1];
    if (first == '*' || first == '/' || first == '^' || first == ')') return true;
    if (last == '*' || last == '/' || last == '^' || last == '(') return true;
    // With a comma as decimal separator a piece such as ",5" may still be a number, so it is left
    // open.
    if ((first == ',' || last == ',') && separator != ',') return true;
    // Only a locale literal such as "1E+" ends with a sign.
    if ((last == '+' || last == '-') && FPascalNumberformat) return true;
    // Operators at this depth belong to the piece itself and deeper ones to something bracketed
    // inside it. In "(A+B)*C" the "+" lies one level down, so the piece can be a product but not a
    // sum.
    const std::int32_t depth = FIndex.Depth[Start];
    auto holds = [&](const TOccurrences& list, std::int32_t width = 1) {
        return list.FirstAtDepth(depth, Start, End - width) >= 0;
    };
    // Skips the first character, since a sign there, as in "-A", has no left operand and cannot be
    // binary.
    auto holdsBinary = [&](const TOccurrences& list) {
        return list.FirstAtDepth(depth, Start + 1, End - 1) >= 0;
    };
    // A yes from this function is a firm refusal; a no only means that the search must decide.
    // Routines that split are refused for lack of their operator, operand checks for holding one
    // that their classes exclude.
    switch (Routine) {
        case rBracketed:
            return first != '(' || last != ')';
        case rNegation:
            return first != '-';
        // A split needs its operator at the piece's own depth, a call its bracket.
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
            // A bracket at the very start means there is no function name before it.
            return FIndex.NextBracket[Start] == Start || last != ')';
        case cNonSum:
            return holdsBinary(FIndex.BinaryPlus);
        case cFactorRight:
            return holdsBinary(FIndex.BinaryPlusMinus);
        case cLeftFactor:
            // ClassesOf gives cLeftFactor no product, so a "*" at the piece's depth rules it out,
            // while "/" stays allowed.
            return holdsBinary(FIndex.BinaryPlusMinus) || holds(FIndex.Times);
        case cPowerOperand:
        case cNegationOperand:
        case cBase:
        case cExponent:
            if (holdsBinary(FIndex.BinaryPlusMinus) || holds(FIndex.Times) || holds(FIndex.Slash))
                return true;
            // Where a name contains DIV, a hit may lie inside that name and proves nothing, so the
            // refusal is given up; the same holds for MOD.
            if (!FNamesHoldDiv && holds(FIndex.Div, 3)) return true;
            if (!FNamesHoldMod && holds(FIndex.Mod, 3)) return true;
            return (Routine == cBase || Routine == cExponent) && holds(FIndex.Caret);
        default:
            return false;
    }
}

// ---- The routines ----

TOutcome TRecogniser::Compute(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top) {
    // Whatever has no case is taken for an operand check, so a new routine in the enumeration
    // needs a case here unless ClassesOf knows it.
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
    for (const TRoutine routine : kWholeTermClasses) {
        // Tested at the top of the loop, this also catches a yes from the literal or the variable,
        // before any class is asked.
        if (outcome.Yes || FUnwinding) return outcome;
        outcome.Yes = Ask(routine, Start, End, Top).Yes;
    }
    if (outcome.Yes || FUnwinding) return outcome;
    // The bracketed outcome replaces the whole one, so on a yes Out1 is the text inside the
    // brackets and not the full piece.
    return ComputeBracketed(Start, End, Top);
}

TOutcome TRecogniser::ComputeBracketed(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    // One character is enough as a minimum: it cannot be both "(" and ")", so the inner range
    // cannot turn negative. "()" leads to a question about an empty term, which is refused.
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
    // Written before the operand is judged, so that a no from outside still delivers the raw text
    // behind the sign.
    outcome.Out1 = {Start + 1, End};
    const TOutcome operand = Ask(cNegationOperand, Start + 1, End, Top);
    if (operand.Yes) {
        outcome.Out1 = operand.Out1;
        outcome.Yes = true;
    }
    return outcome;
}

TOutcome TRecogniser::ComputeSplit(TRoutine Routine, std::int32_t Start, std::int32_t End,
                                   bool Top) {
    const TSplitRule& rule = SplitRuleOf(Routine);
    const TOccurrences& positions = FIndex.*rule.Positions;
    const std::int32_t width = rule.Width;
    TOutcome outcome;
    auto attempt = [&](std::int32_t at) {
        // A leading "-" may be a sign and a leading DIV or MOD the start of a name, so later
        // positions stay possible. Any other operator in first place ends the search with a no.
        if (at == Start) return width == 3 || rule.Operator == '-' ? kNext : kRefuse;
        if (width == 1 && at == End - 1) return kRefuse;
        // Both raw pieces are noted before any check, so a search that fails leaves the last split
        // it tried in the outputs.
        outcome.Out1 = {Start, at};
        outcome.Out2 = {at + width, End};
        if (!FIndex.Balanced(Start, at) || !FIndex.Balanced(at + width, End)) return kNext;
        const TOutcome left = Ask(rule.Left, Start, at, Top);
        // This no is not an answer, so trying further positions would be wasted; Eval discards the
        // outcome.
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

    // The literal walk takes the operators at every depth from left to right. Calls from outside
    // need it for the outputs of the last attempt, which the narrowed search below may not reach.
    if (Top || !Shortcuts(Start, End)) {
        const auto [first, last] = positions.Within(Start, End - width + 1);
        for (const std::int32_t* at = first; at != last; ++at)
            if (attempt(*at) != kNext) break;
        return outcome;
    }

    // Only split points at the piece's own depth can balance, and of those only the ones the
    // operand classes leave open.
    if (!FIndex.Balanced(Start, End)) return outcome;
    // The range below starts at Start + 1, so the refusal that an attempt at Start would have
    // given has to be made here.
    if (width == 1 && FText[Start] == rule.Operator && rule.Operator != '-') return outcome;
    const std::int32_t depth = FIndex.Depth[Start];
    const std::int32_t lastAt = End - width;
    std::int32_t low = Start + 1, high = lastAt;
    // Gives the last point at which the left piece is still free of a binary "+". Without such a
    // "+" the whole range stays open.
    auto firstBinaryPlus = [&] {
        const std::int32_t at = FIndex.BinaryPlus.FirstAtDepth(depth, Start + 1, End - 1);
        return at < 0 ? lastAt : std::min(at, lastAt);
    };
    auto single = [&](std::int32_t at) {
        if (at >= 0) attempt(at);
        return outcome;
    };
    switch (Routine) {
        case rSum:  // the left piece holds no binary "+"
            high = firstBinaryPlus();
            break;
        case rDifference: {  // nor may the right piece hold a binary "+" or "-"
            high = firstBinaryPlus();
            const std::int32_t binary =
                FIndex.BinaryPlusMinus.LastAtDepth(depth, Start + 1, End - 1);
            // The last binary sign may be the split point itself or the first character of the
            // right piece, hence the 1 subtracted; any earlier split would leave it inside the
            // right piece. In "A-B-C" that sign is at 3, so low is 2 and only the second "-" is
            // tried.
            if (binary >= 0) low = std::max(low, binary - 1);
            break;
        }
        case rProduct:  // the left piece holds no "*"
            return single(positions.FirstAtDepth(depth, low, high));
        case rQuotient:  // the right piece holds no "/"
            return single(positions.LastAtDepth(depth, low, high));
        case rIntQuotient:  // nor DIV or MOD, unless a name has them
            // With a variable "DIVISOR", the last DIV of "XDIVDIVISOR" belongs to the name and the
            // true split is the first, so then every position has to be tried.
            if (!FNamesHoldDiv) return single(positions.LastAtDepth(depth, low, high));
            break;
        case rRemainder:
            if (!FNamesHoldMod) return single(positions.LastAtDepth(depth, low, high));
            break;
        default:
            break;
    }
    const auto [first, last] = positions.AtDepth(depth, low, high);
    for (const auto* at = first; at != last; ++at)
        if (attempt(at->second) != kNext) break;
    return outcome;
}

TOutcome TRecogniser::ComputePower(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    auto attempt = [&](std::int32_t at) {
        // A "^" at either end leaves an operand empty, which refuses the whole piece and not just
        // this split.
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
        // The kind is settled by the check of the exponent, the only operand check that looks at a
        // literal's value.
        outcome.Kind = exponent.Kind;
        outcome.Yes = true;
        return kHeld;
    };
    if (Top || !Shortcuts(Start, End)) {
        const auto [first, last] = FIndex.Caret.Within(Start, End);
        for (const std::int32_t* at = first; at != last; ++at)
            if (attempt(*at) != kNext) break;
        return outcome;
    }
    // A base holds no "^", so only the first one at the piece's depth can split.
    if (!FIndex.Balanced(Start, End) || FText[Start] == '^') return outcome;
    const std::int32_t at = FIndex.Caret.FirstAtDepth(FIndex.Depth[Start], Start + 1, End - 1);
    if (at >= 0) attempt(at);
    return outcome;
}

TOutcome TRecogniser::ComputeCall1(std::int32_t Start, std::int32_t End, bool Top) {
    const std::int32_t bracket = FIndex.NextBracket[Start];
    if (bracket >= End || bracket == Start) return {};
    if (!FindFunction1(Piece({Start, bracket}))) return {};
    // Run directly rather than through Ask, as it also checks that the bracket closes at the end
    // of the piece: in "F(A)+(B)" the inside would be "A)+(B", which is no term. The argument
    // comes back without further enclosing brackets.
    return ComputeBracketed(bracket, End, Top);
}

TOutcome TRecogniser::ComputeCall2(std::int32_t Start, std::int32_t End, bool Top) {
    const std::int32_t bracket = FIndex.NextBracket[Start];
    // The closing bracket must be checked here, because ComputeSplitArguments sees only the text
    // between the brackets.
    if (bracket >= End || bracket == Start || FText[End - 1] != ')') return {};
    if (!FindFunction2(Piece({Start, bracket}))) return {};
    return ComputeSplitArguments(bracket + 1, End - 1, Top);
}

// Tries the commas from left to right until both sides are whole terms. In "G(A,B),C" the comma at
// 3 leaves "G(A" on the left and is passed over; the one at 6 gives "G(A,B)" and "C".
TOutcome TRecogniser::ComputeSplitArguments(std::int32_t Start, std::int32_t End, bool Top) {
    TOutcome outcome;
    auto attempt = [&](std::int32_t at) {
        if (at == Start || at == End - 1) return kRefuse;
        outcome.Out1 = {Start, at};
        const TOutcome first = Ask(rWholeTerm, Start, at, Top);
        if (FUnwinding) return kRefuse;
        if (!first.Yes) return kNext;
        outcome.Out1 = first.Out1;
        // Set only once the first argument holds, so after a no Out2 may still come from an
        // earlier comma, or be unwritten, while Out1 shows the last one tried.
        outcome.Out2 = {at + 1, End};
        const TOutcome second = Ask(rWholeTerm, at + 1, End, Top);
        if (FUnwinding) return kRefuse;
        if (!second.Yes) return kNext;
        outcome.Out2 = second.Out1;
        outcome.Yes = true;
        return kHeld;
    };
    if (Top || !Shortcuts(Start, End)) {
        const auto [first, last] = FIndex.Comma.Within(Start, End);
        for (const std::int32_t* at = first; at != last; ++at)
            if (attempt(*at) != kNext) break;
        return outcome;
    }
    // A whole term is balanced, so only commas at the inside's own depth can split it.
    if (!FIndex.Balanced(Start, End)) return outcome;
    // The range begins at Start itself, so that a leading comma is still met and ends the search
    // with a no.
    const auto [first, last] = FIndex.Comma.AtDepth(FIndex.Depth[Start], Start, End - 1);
    for (const auto* at = first; at != last; ++at)
        if (attempt(at->second) != kNext) break;
    return outcome;
}

// Accepts a variable, number or bracketed term first and only then asks the classes of the check.
// Out1 is narrowed only for a bracketed term: as the left factor of "(A+B)*C" the piece "(A+B)"
// yields "A+B", while a class that accepts leaves the full piece.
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
        // The literal is read before anything else, as its value selects the kind of power; a
        // variable or a bracketed exponent keeps the default skPower.
        if (ReadLiteral(text, value)) return accept(PowerKindOf(value));
        if (FindVariable(text) || bracketed()) return accept();
    } else if (Check == cNegationOperand) {
        if (bracketed() || ReadLiteral(text, value) || FindVariable(text)) return accept();
    } else {
        if (FindVariable(text) || ReadLiteral(text, value) || bracketed()) return accept();
    }
    for (const TRoutine routine : ClassesOf(Check)) {
        // Also reached when the bracketed attempt above has started an unwinding; the classes left
        // would only answer no.
        if (FUnwinding) break;
        if (Ask(routine, Start, End, Top).Yes) return accept();
    }
    return outcome;
}

}  // namespace quenmar::detail
