// The careful copy: each step on its own, tested and stored, leaving for its routine when its test
// fails; the library functions called straight and the real powers.
#include <cmath>

#include "machine_code/machine_code_generator.h"

namespace quenmar::detail::codegen {

// The library functions the code calls, and when their own routines take the library's value as
// it is (the tests of the evaluation routines): the argument below 2^63 in magnitude for the
// trigonometric ones, positive for the logarithms, any for the arc tangent; the exponential tests
// its result.
enum class TGuard { None, Trigonometric, Positive, Exponential };
struct TLibraryCall {
    TFunctionId Function;
    double (*Entry)(double);
    TGuard Guard;
};

// The library's own entry points, so that a call goes straight to them.
using TUnary = double (*)(double);
const TUnary Sin = std::sin, Cos = std::cos, Tan = std::tan, ArcTan = std::atan, Exp = std::exp,
             Ln = std::log, Log10 = std::log10, Log2 = std::log2;
using TBinary = double (*)(double, double);
const TBinary Pow = std::pow;

const TLibraryCall kLibraryCalls[] = {
    {fnSin, Sin, TGuard::Trigonometric}, {fnCos, Cos, TGuard::Trigonometric},
    {fnTan, Tan, TGuard::Trigonometric}, {fnArcTan, ArcTan, TGuard::None},
    {fnExp, Exp, TGuard::Exponential},   {fnLn, Ln, TGuard::Positive},
    {fnLog10, Log10, TGuard::Positive},  {fnLog2, Log2, TGuard::Positive},
};

void TGenerator::EmitStep(std::size_t Index) {
    const TCalcStep& step = FSteps[Index];
    switch (step.Kind) {
        case skVariable:
        case skConstant:
            FAsm.vmovsd(x86::xmm0, Cell(step.Dest, x86::r11));
            StoreFolded(Index);
            return;
        case skNegate:
            Load(Index, step.Arg1, x86::xmm1, x86::r9);
            FAsm.vxorpd(x86::xmm0, x86::xmm1, Packed(kSignMask));
            Store(Index);
            return;
        case skAdd:
        case skSubtract:
            EmitBinary(Index);
            if (step.Kind == skAdd)
                FAsm.vaddsd(x86::xmm0, x86::xmm1, x86::xmm2);
            else
                FAsm.vsubsd(x86::xmm0, x86::xmm1, x86::xmm2);
            SumTest(Index, step.Kind == skSubtract);
            Store(Index);
            return;
        case skMultiply:
            EmitBinary(Index);
            FAsm.vmulsd(x86::xmm0, x86::xmm1, x86::xmm2);
            if (ShortFactor(step))
                FiniteTest(Index);
            else
                ProductTest(Index, x86::xmm2);
            Store(Index);
            return;
        case skSquare:
            Load(Index, step.Arg1, x86::xmm1, x86::r9);
            FAsm.vmulsd(x86::xmm0, x86::xmm1, x86::xmm1);
            ProductTest(Index, x86::xmm1);
            Store(Index);
            return;
        case skDivide:
            EmitBinary(Index);
            FAsm.vdivsd(x86::xmm0, x86::xmm1, x86::xmm2);
            QuotientTest(Index);
            Store(Index);
            return;
        case skCube:
        case skFourthPower:
            EmitExactPower(Index, ExactPowerExponent(step));
            return;
        case skIntPower: {
            // The exponent is the literal's constant cell, so its value is known now.
            const double n = *step.Arg2;
            if (const int exact = ExactPowerExponent(step)) {
                EmitExactPower(Index, exact);
                return;
            }
            if (n == std::trunc(n) && std::fabs(n) <= kLargestInlineExponent) {
                EmitExtendedPower(Index, static_cast<int>(n));
                return;
            }
            break;
        }
        case skPower:
            EmitRealPower(Index);
            return;
        case skFunction1:
            if (EmitFunction1(Index)) return;
            break;
        case skFunction2:
            if (step.Function == fnMax || step.Function == fnMin) {
                // The chosen argument's bits: a >= b for MAX, a < b for MIN, false on a NaN.
                EmitBinary(Index);
                FAsm.vcmpsd(x86::xmm3, x86::xmm1, x86::xmm2, TakesFirst(step));
                FAsm.vblendvpd(x86::xmm0, x86::xmm2, x86::xmm1, x86::xmm3);
                Store(Index);
                return;
            }
            if (EmitPureCall(Index)) return;
            break;
        default:
            break;
    }
    HandBack(Index);
}

bool TGenerator::EmitFunction1(std::size_t Index) {
    const TCalcStep& step = FSteps[Index];
    if (step.Function == fnSqrt) {
        Load(Index, step.Arg1, x86::xmm1, x86::r9);
        FAsm.vsqrtsd(x86::xmm0, x86::xmm1, x86::xmm1);
        RootTest(Index);
        Store(Index);
        return true;
    }
    if (step.Function == fnAbs) {
        Load(Index, step.Arg1, x86::xmm1, x86::r9);
        FAsm.vandpd(x86::xmm0, x86::xmm1, Packed(kAbsoluteMask));
        Store(Index);
        return true;
    }
    for (const TLibraryCall& call : kLibraryCalls) {
        if (call.Function != step.Function) continue;
        EmitLibraryCall(Index, call);
        return true;
    }
    return EmitPureCall(Index);
}

void TGenerator::EmitBinary(std::size_t Index) {
    const TCalcStep& step = FSteps[Index];
    Load(Index, step.Arg1, x86::xmm1, x86::r9);
    Load(Index, step.Arg2, x86::xmm2, x86::r10);
}

// SumIsExact's second test in xmm3 (the exact error of the sum by Knuth's two-sum) and xmm4
// (half the gap to the neighbouring double, less its 2^-11 window; a quarter below a power of
// two, where Sum (1 - 2^-53) falls into the binade beneath). The tie itself, which the routine
// passes, and a gap too small to trust fail; an infinity or a NaN makes the error a NaN.
void TGenerator::SumError(const x86::Xmm& A, const x86::Xmm& B, const x86::Xmm& Sum,
                          bool Subtract) {
    FAsm.vsubsd(x86::xmm3, Sum, A);          // the part of b in the sum
    FAsm.vsubsd(x86::xmm4, Sum, x86::xmm3);  // the part of a
    FAsm.vsubsd(x86::xmm4, A, x86::xmm4);    // a's error
    if (Subtract) {
        FAsm.vaddsd(x86::xmm3, B, x86::xmm3);  // minus the error of -b
        FAsm.vsubsd(x86::xmm3, x86::xmm4, x86::xmm3);
    } else {
        FAsm.vsubsd(x86::xmm3, B, x86::xmm3);  // b's error
        FAsm.vaddsd(x86::xmm3, x86::xmm4, x86::xmm3);
    }
    FAsm.vmulsd(x86::xmm4, Sum, Scalar(kBelowOne));
    FAsm.vandpd(x86::xmm4, x86::xmm4, Packed(kExponentMask));
    FAsm.vmulsd(x86::xmm4, x86::xmm4, Scalar(kWindow));
    FAsm.vandpd(x86::xmm3, x86::xmm3, Packed(kAbsoluteMask));
    FAsm.vaddsd(x86::xmm3, x86::xmm3, Scalar(kSmallest));
}

// SumIsExact on xmm1, xmm2 and the sum in xmm0: exponents within 10 of each other and the
// first below 0x7F1, or else the error test of SumError, out of line as the stubs call it.
void TGenerator::SumTest(std::size_t Index, bool Subtract) {
    if (FOptions.FailTests) {
        FAsm.jmp(FFallbacks[Index]);
        return;
    }
    const Label errorTest = FAsm.newLabel(), done = FAsm.newLabel();
    RegisterExponent(x86::xmm1, x86::rax);
    RegisterExponent(x86::xmm2, x86::rcx);
    CompareExponents(errorTest);
    FAsm.jbe(done);
    FAsm.bind(errorTest);
    CallSumErrorTest(Subtract);
    FAsm.jbe(FFallbacks[Index]);
    FAsm.bind(done);
}

// ErrorBelow(xmm1, xmm3): |error| + kSmallestThreshold < threshold, false for a NaN.
void TGenerator::ErrorBelowTest(std::size_t Index) {
    FAsm.vandpd(x86::xmm1, x86::xmm1, Packed(kAbsoluteMask));
    FAsm.vaddsd(x86::xmm1, x86::xmm1, Scalar(kSmallest));
    FAsm.vucomisd(x86::xmm3, x86::xmm1);
    FallBackIf(x86::CondCode::kBE, Index);
}

// FusedProductIsExact(xmm1, Second, xmm0).
void TGenerator::ProductTest(std::size_t Index, const x86::Xmm& Second) {
    FAsm.vfmsub213sd(x86::xmm1, Second, x86::xmm0);
    FAsm.vandpd(x86::xmm3, x86::xmm0, Packed(kExponentMask));
    FAsm.vmulsd(x86::xmm3, x86::xmm3, Scalar(kWindow));
    ErrorBelowTest(Index);
}

// FusedQuotientIsExact's threshold in xmm3, (|Divisor| 2^E) w for the quotient in binade E, in
// its order; xmm4 is scratch.
void TGenerator::QuotientThreshold(const x86::Xmm& Quotient, const x86::Xmm& Divisor) {
    FAsm.vandpd(x86::xmm3, Quotient, Packed(kExponentMask));
    FAsm.vandpd(x86::xmm4, Divisor, Packed(kAbsoluteMask));
    FAsm.vmulsd(x86::xmm3, x86::xmm4, x86::xmm3);
    FAsm.vmulsd(x86::xmm3, x86::xmm3, Scalar(kWideWindow));
}

// A root's threshold in xmm3, never above FusedRootIsExact's 2 r 2^E w, which for r = m 2^E is
// m 2^(2E-52) (1 - 2^-10). On the integer side: r's bits with its exponent added once more,
// rebased, less 2^-9 of the binade, which stays below it. Small roots turn it negative, which
// fails where the floor of ErrorBelow fails anyway; the root of -0 passes, and it is -0 on every
// route.
void TGenerator::RootThreshold(const x86::Xmm& Root) {
    FAsm.vandpd(x86::xmm3, Root, Packed(kExponentMask));
    FAsm.vpaddq(x86::xmm3, x86::xmm3, Root);
    FAsm.vpsubq(x86::xmm3, x86::xmm3, Packed(kRootThreshold));
}

// FusedQuotientIsExact(xmm1, xmm2, xmm0).
void TGenerator::QuotientTest(std::size_t Index) {
    FAsm.vfnmadd231sd(x86::xmm1, x86::xmm0, x86::xmm2);
    QuotientThreshold(x86::xmm0, x86::xmm2);
    ErrorBelowTest(Index);
}

// The root test on the radicand in xmm1 and the root in xmm0.
void TGenerator::RootTest(std::size_t Index) {
    FAsm.vfnmadd231sd(x86::xmm1, x86::xmm0, x86::xmm0);
    RootThreshold(x86::xmm0);
    ErrorBelowTest(Index);
}

// xmm0 finite; an infinity or a NaN goes to the step's own routine, which decides the fault.
void TGenerator::FiniteTest(std::size_t Index) {
    FAsm.vandpd(x86::xmm1, x86::xmm0, Packed(kAbsoluteMask));
    FAsm.vucomisd(x86::xmm1, Scalar(kInfinity));
    FallBackIf(x86::CondCode::kE, Index);
}

// The extended st0 rounded to double through the red zone, tested and stored.
void TGenerator::RoundAndStore(std::size_t Index) {
    FAsm.fstp(x86::qword_ptr(x86::rsp, -8));
    FAsm.vmovsd(x86::xmm0, x86::qword_ptr(x86::rsp, -8));
    FiniteTest(Index);
    Store(Index);
}

// A library call with the argument in xmm0; the stack is aligned for it, and the bases
// restored.
void TGenerator::CallLibrary(const void* Function) {
    FAsm.sub(x86::rsp, 24);
    FAsm.mov(x86::rax, reinterpret_cast<std::uint64_t>(Function));
    FAsm.call(x86::rax);
    FAsm.add(x86::rsp, 24);
    LoadBases();
}

void TGenerator::EmitLibraryCall(std::size_t Index, const TLibraryCall& Call) {
    const TCalcStep& step = FSteps[Index];
    // The argument goes straight to xmm0, where the previous step's result already is.
    Load(Index, step.Arg1, x86::xmm0, x86::r9);
    switch (Call.Guard) {
        case TGuard::Trigonometric:
            // The bound above |x|: not so for a NaN either.
            FAsm.vandpd(x86::xmm2, x86::xmm0, Packed(kAbsoluteMask));
            FAsm.vmovsd(x86::xmm3, Scalar(kTrigonometricBound));
            FAsm.vucomisd(x86::xmm3, x86::xmm2);
            FallBackIf(x86::CondCode::kBE, Index);
            break;
        case TGuard::Positive:
            FAsm.vxorpd(x86::xmm2, x86::xmm2, x86::xmm2);
            FAsm.vucomisd(x86::xmm0, x86::xmm2);
            FallBackIf(x86::CondCode::kBE, Index);
            break;
        case TGuard::Exponential:
            // The argument above -infinity; the result is tested after the call.
            FAsm.vucomisd(x86::xmm0, Scalar(kMinusInfinity));
            FallBackIf(x86::CondCode::kBE, Index);
            break;
        case TGuard::None:
            break;
    }
    if (FOptions.FailTests) FAsm.jmp(FFallbacks[Index]);
    CallLibrary(reinterpret_cast<const void*>(Call.Entry));
    if (Call.Guard == TGuard::Exponential) {
        // Below infinity: equal or unordered falls back.
        FAsm.vucomisd(x86::xmm0, Scalar(kInfinity));
        FallBackIf(x86::CondCode::kE, Index);
    }
    Store(Index);
}

bool TGenerator::EmitPureCall(std::size_t Index) {
    const TCalcStep& step = FSteps[Index];
    if (step.Function < fnFirstUser || !UserFunction(step.Function).Pure) return false;
    if (step.Kind == skFunction1) {
        Load(Index, step.Arg1, x86::xmm0, x86::r9);
    } else {
        EmitBinary(Index);
        FAsm.vmovapd(x86::xmm0, x86::xmm1);
        FAsm.vmovapd(x86::xmm1, x86::xmm2);
    }
    if (FOptions.FailTests) FAsm.jmp(FFallbacks[Index]);
    // The identity in edi, the first integer argument; the call restores the bases after.
    FAsm.mov(x86::edi, step.Function);
    CallLibrary(step.Kind == skFunction1 ? reinterpret_cast<const void*>(CallPureFunction1)
                                         : reinterpret_cast<const void*>(CallPureFunction2));
    FiniteTest(Index);
    Store(Index);
    return true;
}

// TRealPower: a finite positive base, an exponent with a fraction, a finite result.
void TGenerator::EmitRealPower(std::size_t Index) {
    const TCalcStep& step = FSteps[Index];
    // A literal exponent with a fraction passes the exponent's tests once, here.
    const double exponent = *step.Arg2;
    const bool fractionLiteral =
        ConstantCell(step.Arg2) && std::isfinite(exponent) && exponent != std::trunc(exponent);
    EmitBinary(Index);
    FAsm.vxorpd(x86::xmm3, x86::xmm3, x86::xmm3);
    FAsm.vucomisd(x86::xmm1, x86::xmm3);
    FallBackIf(x86::CondCode::kBE, Index);
    FAsm.vucomisd(x86::xmm1, Scalar(kInfinity));
    FallBackIf(x86::CondCode::kAE, Index);
    if (!fractionLiteral) {
        FAsm.vroundsd(x86::xmm3, x86::xmm2, x86::xmm2, 3);  // toward zero
        FAsm.vucomisd(x86::xmm2, x86::xmm3);
        // Equal (an integral exponent or an infinity) goes to the routine; so does a NaN,
        // whose library power would be a NaN that the routine's result test refuses.
        FallBackIf(x86::CondCode::kE, Index);
    }
    if (FOptions.FailTests) FAsm.jmp(FFallbacks[Index]);
    FAsm.vmovapd(x86::xmm0, x86::xmm1);
    FAsm.vmovapd(x86::xmm1, x86::xmm2);
    CallLibrary(reinterpret_cast<const void*>(Pow));
    FiniteTest(Index);
    Store(Index);
}

}  // namespace quenmar::detail::codegen
