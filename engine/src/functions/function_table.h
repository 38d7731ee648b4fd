#pragma once

#include <span>

#include "steps/step_list.h"

namespace quenmar::detail {

// The quicker evaluation routine a function's steps take (evaluate/evaluation_routines.cpp maps
// each value to its operation). None: every evaluation runs the function's own routine.
enum class TFastPath {
    None,
    Root,
    Sine,
    Cosine,
    Tangent,
    ArcTangent,
    Exponential,
    NaturalLog,
    DecimalLog,
    BinaryLog,
    Absolute,
    Maximum,
    Minimum,
};

// One standard function: its name, its number of arguments (1 or 2), its step routine and the
// fast path of its steps.
struct TFunctionRow {
    const char* Name;
    int Arity;
    TStepProc Routine;
    TFastPath FastPath;
};

// The standard functions, one row each: registration and the evaluation form both read them.
std::span<const TFunctionRow> StandardFunctions() noexcept;

// The fast path of the row whose routine is Routine; None for a routine of no standard function
// (a host's own function, for one).
TFastPath FastPathOf(TStepProc Routine) noexcept;

}  // namespace quenmar::detail
