#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "names/name_table.h"
#include "steps/step_list.h"
#include "recognise/recogniser_index.h"
#include "recognise/recogniser_linear.h"
#include "recognise/recogniser_memo.h"

// THE FORMULA LANGUAGE
//
// A term is a piece of the prepared expression (upper case, no blanks). Its class is found by
// trying splits; there is no separate parser, so this table is the grammar. Every routine, operand
// check and shortcut of the recogniser follows one row, and names it ("row D").
//
// clang-format off
// | row | class             | form                               | routine           | kind         |
// |-----|-------------------|------------------------------------|-------------------|--------------|
// | N   | number            | a literal, "PI", "-PI"             | ReadNumber (read/)| skConstant   |
// | V   | variable          | a name in the variable table       | FindVariable      | skVariable   |
// | B   | bracketed term    | "(" W ")"                          | ComputeBracketed  | the inner's  |
// | G   | negation          | "-" operand                        | ComputeNegation   | skNegate     |
// | S   | sum               | left "+" right                     | ComputeSplit      | skAdd        |
// | D   | difference        | left "-" right (not at position 1) | ComputeSplit      | skSubtract   |
// | M   | product           | left "*" right                     | ComputeSplit      | skMultiply   |
// | I   | integer quotient  | left "DIV" right (also in letters) | ComputeSplit      | skIntDivide  |
// | R   | remainder         | left "MOD" right (also in letters) | ComputeSplit      | skModulo     |
// | Q   | quotient          | left "/" right                     | ComputeSplit      | skDivide     |
// | P   | power             | base "^" exponent                  | ComputePower      | by exponent  |
// | C1  | one-argument call | name "(" W ")"                     | ComputeCall1      | skFunction1  |
// | C2  | two-argument call | name "(" W "," W ")"               | ComputeCall2,     | skFunction2  |
// |     |                   |                                    | SplitArguments    |              |
// | W   | whole term        | any class: N V G S D M I R Q P C2 C1 B, in that order                 |
// clang-format on
//
// Splits try the operator's positions left to right and take the first whose pieces are accepted,
// left piece first. What each operand position admits (every position first tries V, N, B; an
// exponent N, V, B; a negation's operand B, N, V), in the order tried, and what a term of that
// position can never hold at its own depth, which the shortcuts use (CannotHold):
//
// clang-format off
// | check            | position            | then admits             | holds at its depth no     |
// |------------------|---------------------|-------------------------|---------------------------|
// | cNonSum          | left of S and D     | G D M I R Q P C1 C2     | binary "+"                |
// | cSumRight        | right of S          | S D M I R Q P C1 C2     | (anything goes)           |
// | cFactorRight     | right of D and M    | M I R Q P C1 C2         | binary "+" or "-"         |
// | cLeftFactor      | left of M, I, R, Q  | G I R Q P C1 C2         | binary "+", "-"; "*"      |
// | cPowerOperand    | right of I, R, Q    | P C1 C2                 | those and "/", DIV, MOD   |
// | cNegationOperand | after G's "-"       | P C1 C2                 | the same                  |
// | cBase            | left of P           | C1 C2                   | the same and "^"          |
// | cExponent        | right of P          | C1 C2 (kind: N's value) | the same and "^"          |
// clang-format on
//
// So "+" and "-" group loosest (S to the right, D to the left), then "*" (to the right) and "/",
// DIV, MOD (to the left); "^" binds tightest and does not chain; a unary minus stands only at the
// start of a whole term or of a left operand. A binary "+" or "-" is one no term can hold inside
// (not a sign of a literal or exponent, not a negation after an operator): CanBeInsideTerm.
//
// Cuts (CutsOf): where a search by each row, with everything it asks in turn, can cut a piece at
// the piece's own depth; deeper, inside brackets and calls, anything can be cut.
//   W, S, cSumRight: + - * / ^ DIV MOD and a leading "-";   D, cNonSum: the same without +;
//   M, cFactorRight: * / ^ DIV MOD, leading "-";   I, R, Q, cLeftFactor: / ^ DIV MOD, leading "-";
//   G: ^ and its "-";   P, cPowerOperand, cNegationOperand: ^;   B, C1, C2, cBase, cExponent: none.
//
// Limits (compile/step_table.h, applied by the compiler after recognition): at most 20 operations
// nested inside one another (levels 1 to 20) and 50 steps on one level.
//
// The linear pass (recogniser_linear.h) reads a plain text once and records, for each term, the
// one row of this table that accepts it and the split that row finds; the recogniser answers
// those terms from it and leaves every other piece to the search. It reads through an unknown
// name or a literal that raises as an opaque atom, recording the terms without one.
//
// Unknown names: a name no table knows, between operators, is no term, nor part of one; every
// routine asks a split's left piece before its right one, so a search of a piece holding such a
// name refuses having read no literal that lies after the name (TRecogniser::HoldsUnknownName).
//
// Literal faults: a fixed-dot literal beyond the double range (row N) and a literal exponent whose
// integer part does not fit 32 bits (row P) raise the moment the search reads them, so no shortcut
// may skip an attempt that could read one (risky pieces, recogniser_index.h).

namespace quenmar::detail {

// "(" counts +1 and ")" counts -1; true when the total is 0.
bool BracketsBalance(std::string_view Text);

// How the recogniser searches; tests vary these to compare the ways.
struct TRecogniserOptions {
    // Skip split points that cannot hold; without, only answers are remembered.
    bool Shortcuts = true;
    // Routines in progress on the machine stack before a deeper piece is answered on its own.
    std::size_t MaxNesting = 400;
    // Answer the terms of a plain text from one linear pass (recogniser_linear.h) before any
    // search.
    bool LinearPass = true;
};

// The term recogniser over one prepared expression (upper case, no blanks). Each routine decides
// whether a piece of that expression is a term of its class, and writes its outputs the way the
// literal backtracking search would, also when it answers no.
//
// The literal search is exponential in chains of left-grouping operators, so pieces are answered
// once and remembered, and inside the search a split point is tried only where it could hold:
// both pieces balanced, and no binary "+" or "-", "*", "/" or "^" standing where the operand's
// class cannot hold it. Both shortcuts only skip attempts that fail without reading a literal
// that could raise a fault, so answers, outputs and faults are those of the literal search.
// Nested pieces are answered without recursing on the machine stack once per bracket level.
class TRecogniser {
public:
    struct TMemory;

    // Every text handed to the routines must be Root or a piece of it that the search itself
    // could ask about: one that begins and ends at the ends of Root, at operators, brackets or
    // commas. Root and the tables must outlive the recogniser. The working memory is Memory when
    // given (used by one recogniser at a time, and kept for the next), else the recogniser's own.
    TRecogniser(std::string_view Root, const TVariableTable& Variables,
                const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                bool PascalNumberformat, TRecogniserOptions Options = {},
                TMemory* Memory = nullptr);

    // Raises EOverflow for a fixed-dot literal beyond the double range.
    bool ReadNumber(std::string_view Text, double& NumberValue) const;
    // The variable's value cell, or nullptr.
    double* FindVariable(std::string_view Text) const;
    TStepProc FindFunction1(std::string_view Name) const;
    TStepProc FindFunction2(std::string_view Name) const;

    bool IsWholeTerm(std::string_view& Text);
    bool RecogniseBracketed(std::string_view Text, std::string_view& Inner);
    bool RecogniseNegation(std::string_view Text, std::string_view& Operand);
    bool RecogniseSum(std::string_view Text, std::string_view& Left, std::string_view& Right);
    bool RecogniseDifference(std::string_view Text, std::string_view& Left,
                             std::string_view& Right);
    bool RecogniseProduct(std::string_view Text, std::string_view& Left, std::string_view& Right);
    bool RecogniseIntQuotient(std::string_view Text, std::string_view& Left,
                              std::string_view& Right);
    bool RecogniseRemainder(std::string_view Text, std::string_view& Left, std::string_view& Right);
    bool RecogniseQuotient(std::string_view Text, std::string_view& Left, std::string_view& Right);
    // Raises EInvalidOp for a literal exponent whose integer part does not fit 32 bits.
    bool RecognisePower(std::string_view Text, std::string_view& Base, std::string_view& Exponent,
                        TStepKind& Kind);
    bool RecogniseCall1(std::string_view Text, std::string_view& Argument);
    bool RecogniseCall2(std::string_view Text, std::string_view& Argument1,
                        std::string_view& Argument2);
    bool SplitArguments(std::string_view Inside, std::string_view& Argument1,
                        std::string_view& Argument2);
    // Where the linear pass knows Text as an operation: its kind and operands, those of the first
    // of rows G, S, D, M, I, R, Q, P, C1, C2 that accepts it (the order the compiler asks in).
    // False where the pass does not know Text; then only the routines above can tell.
    bool RecogniseOperation(std::string_view Text, TStepKind& Kind, std::string_view& Operand1,
                            std::string_view& Operand2) const;

    // The routines and the operand checks of the split positions, as remembered.
    enum TRoutine : std::uint8_t {
        rWholeTerm = 1,
        rBracketed,
        rNegation,
        rSum,
        rDifference,
        rProduct,
        rIntQuotient,
        rRemainder,
        rQuotient,
        rPower,
        rCall1,
        rCall2,
        cNonSum,          // left of S and D
        cSumRight,        // right of S
        cFactorRight,     // right of D and M
        cLeftFactor,      // left of M, I, R and Q
        cPowerOperand,    // right of I, R and Q
        cBase,            // left of P
        cExponent,        // right of P
        cNegationOperand  // G's operand
    };

    // A routine on a piece, packed as the memo's key: the stack of pieces still to answer holds
    // a few for every bracket level of a deep line.
    class TPiece {
    public:
        TPiece(TRoutine Routine, std::int32_t Start, std::int32_t End)
            : FKey(TOutcomeMemo::Key(Routine, Start, End)) {}
        TRoutine Routine() const { return static_cast<TRoutine>(FKey >> 58); }
        std::int32_t Start() const { return static_cast<std::int32_t>((FKey >> 29) & kMask); }
        std::int32_t End() const { return static_cast<std::int32_t>(FKey & kMask); }

    private:
        static constexpr std::uint64_t kMask = (std::uint64_t{1} << 29) - 1;
        std::uint64_t FKey;
    };

    // The working memory of one search, which a compile may keep for the next.
    struct TMemory {
        TLinearPass Linear;
        TTextIndex Index;
        TOutcomeMemo Memo;
        std::vector<TPiece> InProgress, Unfinished, Pending;
    };

private:
    // Builds what the search needs, once, at its first question: a text the linear pass reads
    // whole is compiled without.
    void PrepareSearch();
    void FindUnknownNames();
    void AddIfUnknownName(std::int32_t Start, std::int32_t End);
    enum class TKnown { kUnknown, kNo, kYes };
    // The linear pass's answer for Routine on [Start, End): yes with Outcome, no (without the
    // outputs a refusal leaves), or unknown.
    TKnown Known(TRoutine Routine, std::int32_t Start, std::int32_t End, TOutcome& Outcome) const;

    TOutcome Compute(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeWholeTerm(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeBracketed(std::int32_t Start, std::int32_t End, bool Top);
    // A bracket group with no operator at its own depth, and row W of nested ones in a loop.
    bool OnlyBrackets(std::int32_t Start, std::int32_t End) const;
    TOutcome ComputeBracketNest(std::int32_t Start, std::int32_t End);
    TOutcome ComputeNegation(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeSplit(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top);
    // Row S or M down a chain of names and literals; false where the search must decide.
    bool WalkChain(TRoutine Routine, std::int32_t Start, std::int32_t End, TOutcome& Outcome);
    TOutcome ComputePower(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeCall1(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeCall2(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeSplitArguments(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeOperand(TRoutine Check, std::int32_t Start, std::int32_t End, bool Top);

    // A routine asked from a routine: remembered, and from the top through Resolve.
    TOutcome Ask(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top);
    TOutcome Eval(TRoutine Routine, std::int32_t Start, std::int32_t End);
    TOutcome Resolve(TRoutine Routine, std::int32_t Start, std::int32_t End);
    // Whether the shortcuts may skip attempts in a search of [Start, End) by Routine: they skip
    // only attempts that fail, and none that could read a literal that raises.
    bool Shortcuts(TRoutine Routine, std::int32_t Start, std::int32_t End) const;
    // Whether a search of [Start, End) by Routine refuses because the piece holds an unknown
    // name, without reading a literal that raises.
    bool HoldsUnknownName(TRoutine Routine, std::int32_t Start, std::int32_t End) const;
    // The same for the search of a call's inside by SplitArguments.
    bool ArgumentShortcuts(std::int32_t Start, std::int32_t End) const;
    // Where a search by Routine, and by everything it asks in turn, can cut a piece at the
    // piece's own depth.
    static std::uint16_t CutsOf(TRoutine Routine);
    // ReadNumber inside the search: reads nothing while the search unwinds.
    bool ReadLiteral(std::string_view Text, double& Value) const;
    bool CannotHold(TRoutine Routine, std::int32_t Start, std::int32_t End) const;

    // The split positions at which the left piece [Start, at) is refused by Eval without a
    // search: from From on, Check's class cannot hold an operator the piece holds by then, and
    // the shortcuts apply to every such piece below Reach.Limit but the exceptions.
    // Worked out at the first position asked about: a piece with no position to try (a bracket
    // around a risky literal, for rows S to Q) never needs it.
    class TLeftRefusal {
    public:
        TLeftRefusal(const TRecogniser* Owner, TRoutine Check, std::int32_t Start,
                     std::int32_t End)
            : Owner(Owner), Check(Check), Start(Start), End(End) {}
        bool Covers(std::int32_t At) const;
        // The first position from At on that is not covered, at most Cap.
        std::int32_t NextUncovered(std::int32_t At, std::int32_t Cap) const;

    private:
        void Prepare() const;
        const TRecogniser* Owner;
        TRoutine Check;
        std::int32_t Start, End;
        mutable bool Ready = false;
        mutable std::int32_t From = 0;
        mutable TTextIndex::TReach Reach{};
    };
    TLeftRefusal LeftRefusal(TRoutine Check, std::int32_t Start, std::int32_t End) const;
    // Runs Attempt at the positions [First, Last) in order until it answers other than kNext
    // (0), passing over runs of positions whose left piece Refusal covers: those attempts fail
    // at once, and only the last of them leaves its outputs, Start to it and after it to End.
    template <typename TAttempt>
    void TryPositions(const std::int32_t* First, const std::int32_t* Last, std::int32_t Start,
                      std::int32_t End, std::int32_t Width, TOutcome& Outcome,
                      const TLeftRefusal& Refusal, TAttempt Attempt);

    // TryPositions over the positions in [Start, End) of Positions, trying only those where
    // the pieces can balance.
    template <typename TAttempt>
    void TryBalancedPositions(const TOccurrences& Positions, std::int32_t Start, std::int32_t End,
                              std::int32_t Width, TOutcome& Outcome, const TLeftRefusal& Refusal,
                              TAttempt Attempt);

    std::string_view Piece(TRange Range) const {
        return FText.substr(Range.Start, Range.End - Range.Start);
    }
    std::int32_t StartOf(std::string_view Text) const;
    TOutcome FromOutside(TRoutine Routine, std::string_view Text);
    bool Deliver(const TOutcome& Outcome, std::string_view* Out1, std::string_view* Out2) const;

    std::unique_ptr<TMemory> FOwnMemory;
    TMemory& FMemory;
    std::string_view FText;
    const TVariableTable& FVariables;
    const TFunctionTable& FFunctions1;
    const TFunctionTable& FFunctions2;
    bool FPascalNumberformat;
    char FSeparator;
    TWordNames FWordNames;
    TTextIndex& FIndex;
    bool FShortcuts;
    bool FLinear = false;
    bool FSearchReady = false;
    TOutcomeMemo& FMemo;
    std::size_t FMaxNesting;
    std::vector<TPiece>& FInProgress;
    bool FUnwinding = false;
    // The questions Ask has passed on, so Eval can tell an answer found without any.
    std::uint64_t FAsked = 0;
    std::vector<TPiece>& FUnfinished;
    std::vector<TPiece>& FPending;
};

}  // namespace quenmar::detail
