#include "recognise/recogniser.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "arithmetic/fault_policy.h"
#include "quenmar/decimal_separator.h"
#include "read/number_reader.h"

namespace quenmar::detail {

namespace {

bool IsPlainSeparator(char Separator) {
    const auto c = static_cast<unsigned char>(Separator);
    return c != 0 && !std::isalnum(c) && c != '_' &&
           std::string_view("()+-*/^").find(Separator) == std::string_view::npos;
}

// The locale reader skips blanks around a literal, so " -2" and "1E+ " read as literals and the
// signs in them stand inside terms, beside blanks that the text index does not look through.
// The compiler refuses blanks before it asks; other callers get the search without shortcuts.
bool HasBlank(std::string_view Text) { return Text.find(' ') != std::string_view::npos; }

}  // namespace

bool BracketsBalance(std::string_view Text) {
    std::int64_t count = 0;
    for (char c : Text) count += c == '(' ? 1 : c == ')' ? -1 : 0;
    return count == 0;
}

TRecogniser::TRecogniser(std::string_view Root, const TVariableTable& Variables,
                         const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                         bool PascalNumberformat, TRecogniserOptions Options, TMemory* Memory)
    : FOwnMemory(Memory ? nullptr : std::make_unique<TMemory>()),
      FMemory(Memory ? *Memory : *FOwnMemory),
      FText(Root),
      FVariables(Variables),
      FFunctions1(Functions1),
      FFunctions2(Functions2),
      FPascalNumberformat(PascalNumberformat),
      FSeparator(DecimalSeparator()),
      FWordNames(Variables, Functions1, Functions2),
      FIndex(FMemory.Index),
      FShortcuts(Options.Shortcuts &&
                 (PascalNumberformat || (IsPlainSeparator(FSeparator) && !HasBlank(Root)))),
      FMemo(FMemory.Memo),
      FMaxNesting(Options.MaxNesting),
      FInProgress(FMemory.InProgress),
      FUnfinished(FMemory.Unfinished),
      FPending(FMemory.Pending) {
    // Names made of characters that no operator, bracket or comma uses: then every term has
    // properly nested brackets, and the signs inside it are of the kinds TTextIndex knows.
    for (const TFunctionTable* table : {&Functions1, &Functions2})
        if (table->HasNamesWithOperators()) FShortcuts = false;
    if (Variables.HasNamesWithOperators()) FShortcuts = false;
    // The pass takes commas only for separators of arguments.
    if (Options.LinearPass && FShortcuts && (PascalNumberformat || FSeparator != ','))
        FLinear = FMemory.Linear.Run(Root, Variables, Functions1, Functions2, PascalNumberformat,
                                     FSeparator, FWordNames) ||
                  FMemory.Linear.ReadAStart();
}

void TRecogniser::PrepareSearch() {
    if (FSearchReady) return;
    FSearchReady = true;
    FIndex.Build(FText, FPascalNumberformat, FSeparator, FWordNames);
    if (FShortcuts) FindUnknownNames();
    // Room for the answers of a short line at once; a long line's table grows with what the
    // search remembers, which the pass and the shortcuts keep far below one answer per character.
    FMemo.Reset(std::min<std::size_t>(FText.size() / 4, std::size_t{1} << 10));
    FInProgress.clear();
    FUnfinished.clear();
    FPending.clear();
}

// A run between operators, brackets, commas and the DIV and MOD that no name can hold there is an
// unknown name when it overlaps no other DIV or MOD, holds a character no literal holds, and is no
// variable, function or literal. The search cuts pieces only at those places and at the words, so
// a piece holds such a run whole or not at all. Names hold no operator (FShortcuts), and a name
// holding the run and more would hold an operator or one of the words around it, which no name
// holds there; so a piece holding the run is no name either, nor a literal. The locale reader,
// which skips blanks around a literal, leaves no shortcuts where the text holds one.
void TRecogniser::FindUnknownNames() {
    const auto length = static_cast<std::int32_t>(FText.size());
    for (std::int32_t start = 0; start < length;) {
        std::int32_t end = start;
        while (end < length &&
               std::string_view("+-*/^(),").find(FText[end]) == std::string_view::npos)
            ++end;
        // The pieces between the words: one whose word on either side a name may hold is passed.
        std::int32_t from = start;
        bool fromCut = true;
        for (std::int32_t at = start; at + 3 <= end; ++at) {
            const std::string_view word = FText.substr(at, 3);
            if (word != "DIV" && word != "MOD") continue;
            const bool cut = !WithinAName(FText, at, word, FWordNames);
            if (fromCut && cut) AddIfUnknownName(from, at);
            from = at + 3;
            fromCut = cut;
        }
        if (fromCut) AddIfUnknownName(from, end);
        start = end + 1;
    }
}

void TRecogniser::AddIfUnknownName(std::int32_t Start, std::int32_t End) {
    if (Start >= End) return;  // two words overlap, or stand side by side
    const char separator = FPascalNumberformat ? '.' : FSeparator;
    const std::string_view run = Piece({Start, End});
    if (std::all_of(run.begin(), run.end(), [&](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == separator || c == 'E' || c == 'e';
        }))
        return;
    if (FindVariable(run) || FindFunction1(run) || FindFunction2(run)) return;
    double value;
    if (TryReadNumber(run, FPascalNumberformat, FSeparator, value) == TReading::kNoLiteral)
        FIndex.UnknownNames.push_back({Start, End});
}

bool TRecogniser::ReadNumber(std::string_view Text, double& NumberValue) const {
    return detail::ReadNumber(Text, FPascalNumberformat, FSeparator, NumberValue);
}

double* TRecogniser::FindVariable(std::string_view Text) const {
    double* const* cell = FVariables.FindUpper(Text);
    return cell ? *cell : nullptr;
}

TStepProc TRecogniser::FindFunction1(std::string_view Name) const {
    const TStepProc* routine = FFunctions1.FindUpper(Name);
    return routine ? *routine : nullptr;
}

TStepProc TRecogniser::FindFunction2(std::string_view Name) const {
    const TStepProc* routine = FFunctions2.FindUpper(Name);
    return routine ? *routine : nullptr;
}

// ---- The routines as called from outside, outputs delivered ----

std::int32_t TRecogniser::StartOf(std::string_view Text) const {
    return static_cast<std::int32_t>(Text.data() - FText.data());
}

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
    // Without brackets around it a piece is no bracketed term, and nothing is written.
    if (Routine == rBracketed &&
        !(end - start >= 1 && FText[start] == '(' && FText[end - 1] == ')'))
        return {};
    TOutcome known;
    const TKnown answer = Known(Routine, start, end, known);
    if (answer == TKnown::kYes) return known;
    // Refused, a bracketed term leaves its inner text: the one attempt it makes.
    if (answer == TKnown::kNo && Routine == rBracketed)
        return {false, skVariable, {start + 1, end - 1}, {}};
    PrepareSearch();
    if (answer == TKnown::kNo) return Compute(Routine, start, end, true);
    const TOutcome outcome = Resolve(Routine, start, end);
    return outcome.Yes ? outcome : Compute(Routine, start, end, true);
}

#define QUENMAR_TOP(Routine, Text) FromOutside(Routine, Text)

bool TRecogniser::IsWholeTerm(std::string_view& Text) {
    const TOutcome outcome = QUENMAR_TOP(rWholeTerm, Text);
    if (outcome.Yes) Text = Piece(outcome.Out1);
    return outcome.Yes;
}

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

bool TRecogniser::SplitArguments(std::string_view Inside, std::string_view& Argument1,
                                 std::string_view& Argument2) {
    const std::int32_t start = StartOf(Inside);
    PrepareSearch();
    const TOutcome outcome =
        ComputeSplitArguments(start, start + static_cast<std::int32_t>(Inside.size()), true);
    return Deliver(outcome, &Argument1, &Argument2);
}

#undef QUENMAR_TOP

bool TRecogniser::RecogniseOperation(std::string_view Text, TStepKind& Kind,
                                     std::string_view& Operand1, std::string_view& Operand2) const {
    if (!FLinear) return false;
    const std::int32_t start = StartOf(Text);
    const TLinearPass::TTerm* term =
        FMemory.Linear.Find(start, start + static_cast<std::int32_t>(Text.size()));
    if (!term) return false;
    if (term->Row == TLinearPass::kB) return false;  // a bracketed term is no operation
    // The step kind of each row before B, in TLinearPass's order; a power's is its own.
    static constexpr TStepKind kKinds[] = {skNegate,    skAdd,      skSubtract, skMultiply,
                                           skIntDivide, skModulo,   skDivide,   skVariable,
                                           skFunction1, skFunction2};
    static_assert(std::size(kKinds) == TLinearPass::kB);
    Kind = term->Row == TLinearPass::kP ? term->Kind : kKinds[term->Row];
    Operand1 = Piece(term->Out1);
    if (term->Out2.Written()) Operand2 = Piece(term->Out2);
    return true;
}

}  // namespace quenmar::detail
