#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "quenmar/name_table.h"
#include "quenmar/step_list.h"
#include "recognise/recogniser_index.h"
#include "recognise/recogniser_memo.h"

namespace quenmar::detail {

// "(" counts +1 and ")" counts -1; true when the total is 0.
bool BracketsBalance(std::string_view Text);

// How the recogniser searches; tests vary these to compare the ways.
struct TRecogniserOptions {
    // Skip split points that cannot hold; without, only answers are remembered.
    bool Shortcuts = true;
    // Routines in progress on the machine stack before a deeper piece is answered on its own.
    std::size_t MaxNesting = 400;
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
    // Every text handed to the routines must be Root or a piece of it that the search itself
    // could ask about: one that begins and ends at the ends of Root, at operators, brackets or
    // commas. Root and the tables must outlive the recogniser.
    TRecogniser(std::string_view Root, const TVariableTable& Variables,
                const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                bool PascalNumberformat, TRecogniserOptions Options = {});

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
        cNonSum,          // left of "+" and "-"
        cSumRight,        // right of "+"
        cFactorRight,     // right of "-" and "*"
        cLeftFactor,      // left of "*", "/", DIV and MOD
        cPowerOperand,    // right of "/", DIV and MOD
        cBase,            // left of "^"
        cExponent,        // right of "^"
        cNegationOperand  // after a leading "-"
    };

    struct TPiece {
        TRoutine Routine;
        std::int32_t Start, End;
    };

private:
    TOutcome Compute(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeWholeTerm(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeBracketed(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeNegation(std::int32_t Start, std::int32_t End, bool Top);
    TOutcome ComputeSplit(TRoutine Routine, std::int32_t Start, std::int32_t End, bool Top);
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
    // The same for the search of a call's inside by SplitArguments.
    bool ArgumentShortcuts(std::int32_t Start, std::int32_t End) const;
    // ReadNumber inside the search: reads nothing while the search unwinds.
    bool ReadLiteral(std::string_view Text, double& Value) const;
    bool CannotHold(TRoutine Routine, std::int32_t Start, std::int32_t End) const;

    std::string_view Piece(TRange Range) const {
        return FText.substr(Range.Start, Range.End - Range.Start);
    }
    std::vector<std::string_view> NamesHoldingWords() const;
    std::int32_t StartOf(std::string_view Text) const;
    TOutcome FromOutside(TRoutine Routine, std::string_view Text);
    bool Deliver(const TOutcome& Outcome, std::string_view* Out1, std::string_view* Out2) const;

    std::string_view FText;
    const TVariableTable& FVariables;
    const TFunctionTable& FFunctions1;
    const TFunctionTable& FFunctions2;
    bool FPascalNumberformat;
    char FSeparator;
    TTextIndex FIndex;
    bool FShortcuts;
    TOutcomeMemo FMemo;
    std::size_t FMaxNesting;
    std::vector<TPiece> FInProgress;
    bool FUnwinding = false;
    std::vector<TPiece> FUnfinished;
    std::vector<TPiece> FPending;
};

}  // namespace quenmar::detail
