#include "quenmar/functions.h"

#include "functions/function_table.h"
#include "functions/functions_routines.h"
#include "names/name_table.h"

namespace quenmar {

namespace detail {

namespace {

// Adding a function: a row here, its routine (declared in functions_routines.h, defined in the
// functions_*.cpp file of its group) and its entry in the program's help window list, the one
// place outside the engine that names the functions. A fast path of its own also needs a
// TFastPath value and its case in evaluate/evaluation_routines.cpp.
// SQR, POWER and INTPOWER reuse the operator routines; TRUNC and INT share one routine.
// clang-format off
// name, arguments, routine, fast path
constexpr TFunctionRow kStandardFunctions[] = {
    {"TAN",      1, StepTan,        TFastPath::Tangent},
    {"SIN",      1, StepSin,        TFastPath::Sine},
    {"COS",      1, StepCos,        TFastPath::Cosine},
    {"SINH",     1, StepSinh,       TFastPath::None},
    {"COSH",     1, StepCosh,       TFastPath::None},
    {"ARCTAN",   1, StepArcTan,     TFastPath::ArcTangent},
    {"COTAN",    1, StepCotan,      TFastPath::None},
    {"EXP",      1, StepExp,        TFastPath::Exponential},
    {"LN",       1, StepLn,         TFastPath::NaturalLog},
    {"LOG10",    1, StepLog10,      TFastPath::DecimalLog},
    {"LOG2",     1, StepLog2,       TFastPath::BinaryLog},
    {"SQR",      1, StepSquare,     TFastPath::None},
    {"SQRT",     1, StepSqrt,       TFastPath::Root},
    {"ABS",      1, StepAbs,        TFastPath::Absolute},
    {"TRUNC",    1, StepTrunc,      TFastPath::None},
    {"INT",      1, StepTrunc,      TFastPath::None},
    {"CEIL",     1, StepCeil,       TFastPath::None},
    {"FLOOR",    1, StepFloor,      TFastPath::None},
    {"HEAV",     1, StepHeaviside,  TFastPath::None},
    {"SIGN",     1, StepSign,       TFastPath::None},
    {"ZERO",     1, StepZero,       TFastPath::None},
    {"PH",       1, StepPhase,      TFastPath::None},
    {"RND",      1, StepRnd,        TFastPath::None},
    {"RANDOM",   1, StepRandom,     TFastPath::None},
    {"MAX",      2, StepMax,        TFastPath::Maximum},
    {"MIN",      2, StepMin,        TFastPath::Minimum},
    {"POWER",    2, StepPower,      TFastPath::None},
    {"INTPOWER", 2, StepIntPower,   TFastPath::None},
    {"LOGN",     2, StepLogN,       TFastPath::None},
    {"ARG",      2, StepArg,        TFastPath::None},
};
// clang-format on

}  // namespace

std::span<const TFunctionRow> StandardFunctions() noexcept { return kStandardFunctions; }

TFastPath FastPathOf(TStepProc Routine) noexcept {
    for (const TFunctionRow& row : kStandardFunctions)
        if (row.Routine == Routine) return row.FastPath;
    return TFastPath::None;
}

}  // namespace detail

void RegisterStandardFunctions(TFunctionTable& Functions1, TFunctionTable& Functions2) {
    for (const detail::TFunctionRow& row : detail::StandardFunctions())
        (row.Arity == 1 ? Functions1 : Functions2).Add(row.Name, row.Routine);
}

}  // namespace quenmar
