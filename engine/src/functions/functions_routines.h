#pragma once

#include "steps/step_list.h"

// The routines of the named functions. Each reads Arg1 (two-argument ones also Arg2), computes
// with a 64-bit significand and stores Dest once by the fault policy. SQR, POWER and INTPOWER
// reuse the operator routines StepSquare, StepPower and StepIntPower.
namespace quenmar::detail {

// Trigonometry and the phase.
void StepSin(PCalcStep Step);
void StepCos(PCalcStep Step);
void StepTan(PCalcStep Step);
void StepCotan(PCalcStep Step);
void StepArcTan(PCalcStep Step);
void StepArg(PCalcStep Step);
void StepPhase(PCalcStep Step);

// Exponentials, logarithms and the square root.
void StepExp(PCalcStep Step);
void StepSinh(PCalcStep Step);
void StepCosh(PCalcStep Step);
void StepLn(PCalcStep Step);
void StepLog10(PCalcStep Step);
void StepLog2(PCalcStep Step);
void StepLogN(PCalcStep Step);
void StepSqrt(PCalcStep Step);

// Rounding, comparisons and selection.
void StepAbs(PCalcStep Step);
void StepTrunc(PCalcStep Step);
void StepCeil(PCalcStep Step);
void StepFloor(PCalcStep Step);
void StepHeaviside(PCalcStep Step);
void StepSign(PCalcStep Step);
void StepZero(PCalcStep Step);
void StepMax(PCalcStep Step);
void StepMin(PCalcStep Step);

// The random source.
void StepRnd(PCalcStep Step);
void StepRandom(PCalcStep Step);
// Whether a TPrivateRandomSequence serves the calling thread: another thread would draw from the
// process-wide sequence instead.
bool DrawsFromPrivateSequence() noexcept;

}  // namespace quenmar::detail
