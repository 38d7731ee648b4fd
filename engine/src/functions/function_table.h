#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "steps/step_list.h"

namespace quenmar::detail {

// The identity of a function, as a function step carries it in TCalcStep::Function: one value
// per row of the standard table, in the table's order, then the numbers of the functions that
// parsers add (user_functions.h). The interpreter's routines and the machine code both switch on
// it. None: a routine no row names (a host's own entry in a table).
enum TFunctionId : std::uint32_t {
    fnNone = 0,
    fnTan,
    fnSin,
    fnCos,
    fnSinh,
    fnCosh,
    fnArcTan,
    fnCotan,
    fnExp,
    fnLn,
    fnLog10,
    fnLog2,
    fnSqr,
    fnSqrt,
    fnAbs,
    fnTrunc,
    fnInt,
    fnCeil,
    fnFloor,
    fnHeav,
    fnSign,
    fnZero,
    fnPh,
    fnRnd,
    fnRandom,
    fnMax,
    fnMin,
    fnPower,
    fnIntPower,
    fnLogN,
    fnArg,
    // The first number of a function a parser adds.
    fnFirstUser,
};

// One standard function: its identity, its name, its number of arguments (1 or 2) and its step
// routine.
struct TFunctionRow {
    TFunctionId Id;
    const char* Name;
    int Arity;
    TStepProc Routine;
};

// The standard functions, one row each, row i of identity i + 1: registration, the compiler and
// the names a list reads all take them from here.
std::span<const TFunctionRow> StandardFunctions() noexcept;

// The identity of the standard function called Name (upper case) with Routine, fnNone when no row
// has both: TRUNC and INT share a routine, so the routine alone does not tell them apart.
TFunctionId StandardFunctionId(std::string_view UpperName, TStepProc Routine) noexcept;

// The row of a standard function's identity; Id must lie in [fnTan, fnFirstUser).
inline const TFunctionRow& StandardFunction(std::uint32_t Id) noexcept {
    return StandardFunctions()[Id - 1];
}

}  // namespace quenmar::detail
