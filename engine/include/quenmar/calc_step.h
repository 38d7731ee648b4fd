#pragma once

#include <cstdint>

namespace quenmar {

// Kind codes of terms and steps; the values are stored bytes.
enum TStepKind : std::uint8_t {
    skVariable = 0,
    skConstant = 1,
    skNegate = 2,
    skAdd = 3,
    skSubtract = 4,
    skMultiply = 5,
    skDivide = 6,
    skModulo = 7,
    skIntDivide = 8,
    skIntPower = 9,
    skPower = 10,
    skSquare = 11,
    skCube = 12,
    skFourthPower = 13,
    skFunction1 = 14,
    skFunction2 = 15,
};

struct TCalcStep;
using PCalcStep = TCalcStep*;

// A routine that performs one step: reads Arg1 (and Arg2) and writes Dest.
using TStepProc = void (*)(PCalcStep);

// One step of a compiled list. Cells are doubles addressed by pointer, so a step always sees the
// current content of a variable's cell.
struct TCalcStep {
    double* Arg1 = nullptr;
    double* Arg2 = nullptr;
    double* Dest = nullptr;
    PCalcStep Next = nullptr;
    TStepProc Proc = nullptr;
    TStepKind Kind = skVariable;
    // Which function a function step calls: the row of a standard function or the number of a
    // parser's own function, the one identity the interpreter and the machine code switch on; 0
    // for the other steps and for a routine no row names. It sits in the padding after Kind.
    std::uint32_t Function = 0;
};

// The name tables of the component, declared only: their index stays inside the engine.
template <typename TValue>
class TNameTable;
// Variable name to its value cell.
using TVariableTable = TNameTable<double*>;
// Function name to its routine.
using TFunctionTable = TNameTable<TStepProc>;

}  // namespace quenmar
