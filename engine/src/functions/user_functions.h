#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "steps/step_list.h"

namespace quenmar::detail {

// A function a parser adds: a callable of one or two extended values. Pure: the caller promises
// it raises nothing and has no side effects, so it may be called more often than its steps run
// (the machine code calls it straight and, when the result needs the fault policy, again through
// the step routine).
struct TUserFunction {
    std::string Name;
    int Arity = 1;
    std::function<long double(long double)> One;
    std::function<long double(long double, long double)> Two;
    bool Pure = false;
};

// Keeps Function under a new identity, from fnFirstUser on, until ReleaseUserFunction. The
// identities live in one process-wide store, since a step reaches its function through the
// identity alone; lookups take no lock. Raises std::bad_alloc, or std::length_error when the
// store's 2^28 identities are used up.
std::uint32_t KeepUserFunction(TUserFunction Function);
// The function kept under Id; Id must have been given by KeepUserFunction and not released.
const TUserFunction& UserFunction(std::uint32_t Id) noexcept;
// The name of the function kept under Id, empty once it is released.
std::string UserFunctionName(std::uint32_t Id);
// Frees the callable kept under Id; its identity is not given again.
void ReleaseUserFunction(std::uint32_t Id) noexcept;

// The step routines of the added functions: call the callable on Arg1 (and Arg2) and store the
// result by the fault policy (a NaN is an invalid operation, an infinity an overflow unless an
// infinite argument carried it). What the callable raises leaves the step unchanged.
void StepUserFunction1(PCalcStep Step);
void StepUserFunction2(PCalcStep Step);

// The call the machine code makes for a pure function of one or two arguments, by its identity
// in the first argument: the callable's value rounded to double (a NaN when it raised after all),
// the fault policy left to the code's test and the step routine.
double CallPureFunction1(std::uint64_t Id, double X) noexcept;
double CallPureFunction2(std::uint64_t Id, double X, double Y) noexcept;

}  // namespace quenmar::detail
