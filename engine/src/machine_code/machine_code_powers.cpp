// Integral powers: from x^2 to x^8 as double-double pairs in SSE registers with a test of their
// own, the other small ones on the x87 unit at 64-bit precision.
#include <cmath>
#include <vector>

#include "machine_code/machine_code_generator.h"

namespace quenmar::detail::codegen {

int ExactPowerExponent(const TCalcStep& Step) {
    switch (Step.Kind) {
        case skCube:
            return 3;
        case skFourthPower:
            return 4;
        case skIntPower: {
            const double n = *Step.Arg2;
            return n == std::trunc(n) && n >= 2 && n <= kLargestInlineExponent ? static_cast<int>(n)
                                                                               : 0;
        }
        default:
            return 0;
    }
}

// x87: the base on the stack, then r = b^n by the repeated squaring of IntegerPower (r = p
// at the first set bit is exact), 1 / r for a negative n; the result is left in st0.
void TGenerator::ExtendedPower(const x86::Mem& Base, int N) {
    if (N == 0) {
        FAsm.fld1();
        return;
    }
    FAsm.fld(Base);  // st0 = p
    unsigned m = N < 0 ? -N : N;
    bool haveResult = false;  // then st0 = r, st1 = p
    for (;;) {
        const bool bit = m & 1u;
        m >>= 1;
        if (bit) {
            if (haveResult) {
                FAsm.fmul(x86::st0, x86::st1);
            } else {
                FAsm.fld(x86::st0);
                haveResult = true;
            }
        }
        if (m == 0) break;
        if (haveResult) {
            FAsm.fxch(x86::st1);
            FAsm.fmul(x86::st0, x86::st0);
            FAsm.fxch(x86::st1);
        } else {
            FAsm.fmul(x86::st0, x86::st0);
        }
    }
    FAsm.fstp(x86::st1);
    if (N < 0) {
        FAsm.fld1();
        FAsm.fdivrp(x86::st1);
    }
}

// x^N for 2 <= N <= 8 in SSE registers, with what its test needs. The powers of the binary
// method are carried as pairs h + l, l the error of h that the fused multiply-add gives (and
// the error terms of the pair before), and the last product rounds h h' + c once: Result is
// x^N correctly rounded unless x^N lies within about 2^-100 of its size from a midpoint. The
// routine's products at 64 bits stay within (N - 1) 2^-64 |x^N| of x^N, so when Error (x^N -
// Result but for terms near 2^-100 of it) keeps away from the midpoints beside Result by more
// than that, the routine rounds to Result too. Threshold is the distance to the nearer
// midpoint, half the last place or a quarter below a power of two, less a share of it that
// covers the routine's error, (N - 1) 2^-10 of it (x^N below 2^(E+1) when Result is in binade
// E, and no more than 2^E when Result is 2^E), and the neglected terms, 2^-12 of it. X is
// only read; Pool holds four scratch registers.
TGenerator::TPowerTest TGenerator::ExactPower(const x86::Xmm& X, int N, const x86::Xmm& Result,
                                              std::initializer_list<x86::Xmm> Pool) {
    std::vector<x86::Xmm> free(Pool);
    const auto take = [&free] {
        const x86::Xmm reg = free.back();
        free.pop_back();
        return reg;
    };
    x86::Xmm h = X, l;
    bool hasLow = false;
    const int top = 31 - __builtin_clz(static_cast<unsigned>(N));
    // The binary method from the top: square, and multiply by x where the bit is set.
    std::vector<bool> squares;
    for (int bit = top - 1; bit >= 0; --bit) {
        squares.push_back(true);
        if ((N >> bit) & 1) squares.push_back(false);
    }
    // Where a square of a pair comes just before the last product by x (x^5, x^7), its cross
    // term goes apart as 2 h l x, from h times 2 x (2 x in Result, which is free until the
    // end), and the square's own error L joins it only in the last correction, c = L x + 2 h l
    // x. No product then waits for another one's error: one product less on the way to the
    // result.
    x86::Xmm squareError;
    bool squareApart = false;
    for (std::size_t i = 0; i + 1 < squares.size(); ++i) {
        const x86::Xmm other = squares[i] ? h : X;
        const x86::Xmm high = take(), low = take();
        FAsm.vmulsd(high, h, other);
        FAsm.vmovapd(low, high);
        FAsm.vfmsub231sd(low, h, other);  // the exact error of h times other
        if (hasLow && squares[i] && i + 2 == squares.size() && !squares.back()) {
            FAsm.vaddsd(Result, X, X);
            FAsm.vmulsd(h, h, Result);
            FAsm.vmulsd(l, l, h);  // 2 h l x
            free.push_back(h);
            h = high;
            squareError = low;
            squareApart = true;
            continue;
        }
        if (hasLow) {
            if (squares[i]) {
                // (h + l)^2 less l^2; h is doubled rather than l, as it is ready first.
                FAsm.vaddsd(h, h, h);
                FAsm.vfmadd231sd(low, h, l);
            } else {
                FAsm.vfmadd231sd(low, l, X);
            }
            free.push_back(l);
        }
        if (h != X) free.push_back(h);
        h = high;
        l = low;
        hasLow = true;
    }
    const x86::Xmm other = squares.back() ? h : X;
    x86::Xmm error = h;
    if (hasLow) {
        // c = the cross terms, added inside the last rounding and to the error.
        if (squares.back()) {
            FAsm.vaddsd(Result, h, h);  // 2 h l, with h doubled in a register free until the end
            FAsm.vmulsd(l, l, Result);
        } else if (squareApart) {
            FAsm.vfmadd231sd(l, squareError, X);
            free.push_back(squareError);
        } else {
            FAsm.vmulsd(l, l, X);
        }
        FAsm.vmovapd(Result, l);
        FAsm.vfmadd231sd(Result, h, other);
        FAsm.vfmsub213sd(h, other, Result);  // h is not read again
        FAsm.vaddsd(error, h, l);
    } else {
        error = take();
        FAsm.vmulsd(Result, h, other);
        FAsm.vmovapd(error, Result);
        FAsm.vfmsub231sd(error, h, other);
    }
    // The threshold on the integer side: the binade of the double below |Result|, 2^-53 of
    // it, less the routine's share. A zero Result keeps the sign of its predecessor's bits and
    // gives a negative threshold, as the smallest normal ones do; so does a subnormal one.
    const x86::Xmm threshold = hasLow ? l : take();
    FAsm.vandpd(threshold, Result, Packed(kAbsoluteMask));
    FAsm.vpsubq(threshold, threshold, Packed(kOneBit));
    FAsm.vpand(threshold, threshold, Packed(kSignAndExponentMask));
    FAsm.vpsubq(threshold, threshold, Packed(PowerThreshold(N)));
    return {error, threshold};
}

// ExactPower for step Index in the careful copy: to its routine unless the test passes.
void TGenerator::EmitExactPower(std::size_t Index, int N) {
    Load(Index, FSteps[Index].Arg1, x86::xmm1, x86::r9);
    const TPowerTest test =
        ExactPower(x86::xmm1, N, x86::xmm0, {x86::xmm2, x86::xmm3, x86::xmm4, x86::xmm5});
    FAsm.vandpd(test.Error, test.Error, Packed(kAbsoluteMask));
    FAsm.vaddsd(test.Error, test.Error, Scalar(kSmallest));
    FAsm.vucomisd(test.Threshold, test.Error);
    FallBackIf(x86::CondCode::kBE, Index);
    Store(Index);
}

void TGenerator::EmitExtendedPower(std::size_t Index, int N) {
    ExtendedPower(Cell(FSteps[Index].Arg1, x86::r9), N);
    RoundAndStore(Index);
}

}  // namespace quenmar::detail::codegen
