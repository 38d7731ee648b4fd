#pragma once

#include <cstdint>
#include <vector>

#include "quenmar/calc_step.h"

namespace quenmar {

// Allocates a step with all links nil and the given kind and routine; raises only
// std::bad_alloc.
PCalcStep NewStep(TStepKind Kind, TStepProc Proc);

// Operator routines. Each computes with a 64-bit significand and rounds once when it stores Dest;
// they raise EInvalidOp, EZeroDivide, EOverflow, EDivByZero or EIntOverflow on a fault.
// Does nothing: variables and constants already sit in their cells.
void StepNone(PCalcStep Step) noexcept;
// Dest = -Arg1 (the sign of an infinity is carried).
void StepNegate(PCalcStep Step) noexcept;
// Dest = Arg1 + Arg2; raises EOverflow, or EInvalidOp for infinities of opposite signs.
void StepAdd(PCalcStep Step);
// Dest = Arg1 - Arg2; raises EOverflow, or EInvalidOp for infinities of the same sign.
void StepSubtract(PCalcStep Step);
// Dest = Arg1 * Arg2; raises EOverflow, or EInvalidOp for zero times an infinity.
void StepMultiply(PCalcStep Step);
// Dest = Arg1 / Arg2; raises EZeroDivide, EOverflow, or EInvalidOp for 0/0 and inf/inf.
void StepDivide(PCalcStep Step);
// Dest = Arg1 MOD Arg2 on the operands truncated to 32 bits; raises EInvalidOp when one does not
// fit, EDivByZero for a zero divisor, EIntOverflow for -2147483648 MOD -1.
void StepModulo(PCalcStep Step);
// Dest = Arg1 DIV Arg2, with the faults of StepModulo.
void StepIntDivide(PCalcStep Step);
// Dest = IntegerPower(Arg1, Arg2 truncated to 32 bits); raises EInvalidOp when it does not fit,
// and the faults of IntegerPower.
void StepIntPower(PCalcStep Step);
// Dest = RealPower(Arg1, Arg2), with its faults.
void StepPower(PCalcStep Step);
// Dest = Arg1 squared; raises EOverflow.
void StepSquare(PCalcStep Step);
// Dest = Arg1 cubed; raises EOverflow.
void StepCube(PCalcStep Step);
// Dest = Arg1 to the fourth power; raises EOverflow.
void StepFourthPower(PCalcStep Step);

// b raised to the integer n by repeated squaring in extended precision; raises EZeroDivide for
// 0 to a negative power and EOverflow when the result leaves the double range.
double IntegerPower(long double Base, std::int32_t N);
// b raised to x (1 for x = 0, 0 for b = 0 and x > 0, IntegerPower for integral x within 32 bits,
// else e^(x·ln b)); raises EInvalidOp, EZeroDivide or EOverflow as StepPower does.
double RealPower(double Base, double X);

// The routine that binding gives kinds 0 to 13; nullptr for the function kinds.
TStepProc RoutineOfKind(TStepKind Kind) noexcept;
// Sets Proc of every step of kinds 0 to 13 from its kind; function steps keep theirs.
void BindSteps(PCalcStep First) noexcept;
// Runs every step in list order and returns the last step's result (0 for an empty list).
// Raises the first fault a step meets (see the operator and function routines); no later step
// runs.
long double EvaluateSteps(PCalcStep First);

// Frees a list: every constant and result cell exactly once, none of the variable cells (given
// sorted by address), and every step. Cannot fail.
void ReleaseStepList(PCalcStep First,
                     const std::vector<const double*>& SortedVariableCells) noexcept;

}  // namespace quenmar
