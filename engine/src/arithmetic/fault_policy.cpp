/*
 * Throws the engine's arithmetic faults and sorts non-finite results, testing for NaN first, so
 * infinity over infinity is an invalid operation although an operand was infinite.
 */
#include "arithmetic/fault_policy.h"

#include "quenmar/exceptions.h"

namespace quenmar::detail {

void RaiseInvalidOp() { throw EInvalidOp(); }
void RaiseZeroDivide() { throw EZeroDivide(); }
void RaiseOverflow() { throw EOverflow(); }
void RaiseDivByZero() { throw EDivByZero(); }
void RaiseIntOverflow() { throw EIntOverflow(); }

double StoreNonFinite(long double Result, bool OperandInfinite) {
    if (std::isnan(Result)) RaiseInvalidOp();
    if (!OperandInfinite) RaiseOverflow();
    return static_cast<double>(Result);
}

}  // namespace quenmar::detail
