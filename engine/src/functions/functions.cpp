#include "quenmar/functions.h"

#include "functions/functions_routines.h"

namespace quenmar {

void RegisterStandardFunctions(TFunctionTable& Functions1, TFunctionTable& Functions2) {
    using namespace detail;
    struct Entry {
        const char* name;
        TStepProc routine;
    };
    static constexpr Entry oneArgument[] = {
        {"TAN", StepTan},   {"SIN", StepSin},       {"COS", StepCos},        {"SINH", StepSinh},
        {"COSH", StepCosh}, {"ARCTAN", StepArcTan}, {"COTAN", StepCotan},    {"EXP", StepExp},
        {"LN", StepLn},     {"LOG10", StepLog10},   {"LOG2", StepLog2},      {"SQR", StepSquare},
        {"SQRT", StepSqrt}, {"ABS", StepAbs},       {"TRUNC", StepTrunc},    {"INT", StepTrunc},
        {"CEIL", StepCeil}, {"FLOOR", StepFloor},   {"HEAV", StepHeaviside}, {"SIGN", StepSign},
        {"ZERO", StepZero}, {"PH", StepPhase},      {"RND", StepRnd},        {"RANDOM", StepRandom},
    };
    static constexpr Entry twoArguments[] = {
        {"MAX", StepMax},           {"MIN", StepMin},   {"POWER", StepPower},
        {"INTPOWER", StepIntPower}, {"LOGN", StepLogN}, {"ARG", StepArg},
    };
    for (const Entry& entry : oneArgument) Functions1.Add(entry.name, entry.routine);
    for (const Entry& entry : twoArguments) Functions2.Add(entry.name, entry.routine);
}

}  // namespace quenmar
