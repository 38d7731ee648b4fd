#pragma once

#include <cmath>
#include <cstdint>

namespace quenmar::detail {

[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseDivByZero();
[[noreturn]] void RaiseIntOverflow();

// Slow path of StoreResult: decides which fault a non-finite result is, or lets a carried
// infinity through.
double StoreNonFinite(long double Result, bool OperandInfinite);

// Rounds a step's extended result to double once, by the fault policy: a NaN is an invalid
// operation; an infinity is an overflow unless an infinite operand carried it in. The finite
// case costs one well-predicted branch.
inline double StoreResult(long double Result, bool OperandInfinite) {
    const double stored = static_cast<double>(Result);
    if (__builtin_expect(std::isfinite(stored), 1)) return stored;
    return StoreNonFinite(Result, OperandInfinite);
}

inline bool IsInfinite(long double Value) { return std::isinf(Value); }

// StoreResult whose carried-infinity question (Carried, a callable returning bool) is asked only
// on the rare non-finite path, so the finite case stays one branch.
template <typename TCarried>
inline double StoreLazily(long double Result, TCarried Carried) {
    const double stored = static_cast<double>(Result);
    if (__builtin_expect(std::isfinite(stored), 1)) return stored;
    return StoreNonFinite(Result, Carried());
}

// The smallest magnitude that rounds to infinity as a double: the midpoint between the largest
// double and 2^1024, where the tie goes to the even 2^1024.
inline constexpr long double kFirstOverflow = 0x1p1024L - 0x1p970L;

// StoreResult for the operator steps, writing Dest itself. The test stays on the extended value,
// so the finite case is one compare and one store; the operands are only looked at again on the
// rare non-finite path.
inline void StoreChecked(double* Dest, long double Result, double A, double B) {
    if (__builtin_expect(std::fabs(Result) < kFirstOverflow, 1)) {
        *Dest = static_cast<double>(Result);
        return;
    }
    *Dest = StoreNonFinite(Result, std::isinf(A) || std::isinf(B));
}

// Truncates toward zero to a signed 32-bit integer; a value that does not fit (an infinity
// included) is an invalid operation, as the x87 integer store would report it.
inline std::int32_t TruncToInt32(double Value) {
    if (!(Value > -2147483649.0 && Value < 2147483648.0)) RaiseInvalidOp();
    return static_cast<std::int32_t>(Value);
}

}  // namespace quenmar::detail
