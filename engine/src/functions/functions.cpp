#include "quenmar/functions.h"

#include "functions/function_table.h"
#include "functions/functions_routines.h"
#include "names/name_table.h"

namespace quenmar {

namespace detail {

namespace {

// Adding a function: its identity in function_table.h, a row here in the same place, its routine
// (declared in functions_routines.h, defined in the functions_*.cpp file of its group) and its
// entry in the program's help window list, the one place outside the engine that names the
// functions. A quicker evaluation of its own is a case on its identity in
// evaluate/evaluation_routines.cpp (and in machine_code/ for the machine code).
// SQR, POWER and INTPOWER reuse the operator routines; TRUNC and INT share one routine.
// clang-format off
// identity, name, arguments, routine
constexpr TFunctionRow kStandardFunctions[] = {
    {fnTan,      "TAN",     1, StepTan},
    {fnSin,      "SIN",     1, StepSin},
    {fnCos,      "COS",     1, StepCos},
    {fnSinh,     "SINH",    1, StepSinh},
    {fnCosh,     "COSH",    1, StepCosh},
    {fnArcTan,   "ARCTAN",  1, StepArcTan},
    {fnCotan,    "COTAN",   1, StepCotan},
    {fnExp,      "EXP",     1, StepExp},
    {fnLn,       "LN",      1, StepLn},
    {fnLog10,    "LOG10",   1, StepLog10},
    {fnLog2,     "LOG2",    1, StepLog2},
    {fnSqr,      "SQR",     1, StepSquare},
    {fnSqrt,     "SQRT",    1, StepSqrt},
    {fnAbs,      "ABS",     1, StepAbs},
    {fnTrunc,    "TRUNC",   1, StepTrunc},
    {fnInt,      "INT",     1, StepTrunc},
    {fnCeil,     "CEIL",    1, StepCeil},
    {fnFloor,    "FLOOR",   1, StepFloor},
    {fnHeav,     "HEAV",    1, StepHeaviside},
    {fnSign,     "SIGN",    1, StepSign},
    {fnZero,     "ZERO",    1, StepZero},
    {fnPh,       "PH",      1, StepPhase},
    {fnRnd,      "RND",     1, StepRnd},
    {fnRandom,   "RANDOM",  1, StepRandom},
    {fnMax,      "MAX",     2, StepMax},
    {fnMin,      "MIN",     2, StepMin},
    {fnPower,    "POWER",   2, StepPower},
    {fnIntPower, "INTPOWER",2, StepIntPower},
    {fnLogN,     "LOGN",    2, StepLogN},
    {fnArg,      "ARG",     2, StepArg},
};
// clang-format on

constexpr bool IdentitiesInRowOrder() {
    std::uint32_t expected = fnTan;
    for (const TFunctionRow& row : kStandardFunctions)
        if (row.Id != expected++) return false;
    return expected == fnFirstUser;
}
static_assert(IdentitiesInRowOrder(), "row i of the table has the identity i + 1");

}  // namespace

std::span<const TFunctionRow> StandardFunctions() noexcept { return kStandardFunctions; }

TFunctionId StandardFunctionId(std::string_view UpperName, TStepProc Routine) noexcept {
    for (const TFunctionRow& row : kStandardFunctions)
        if (row.Routine == Routine && UpperName == row.Name) return row.Id;
    return fnNone;
}

}  // namespace detail

void RegisterStandardFunctions(TFunctionTable& Functions1, TFunctionTable& Functions2) {
    for (const detail::TFunctionRow& row : detail::StandardFunctions())
        (row.Arity == 1 ? Functions1 : Functions2).Add(row.Name, row.Routine);
}

}  // namespace quenmar
