#pragma once

#include <cmath>

#include "evaluate/evaluation_step.h"
#include "arithmetic/exact_double.h"

// Machines with a fused multiply-add get routines compiled for it, chosen at run time.
#if defined(__x86_64__) || defined(__i386__)
#define QUENMAR_FUSED_TARGET [[gnu::target("fma")]]
#else
#define QUENMAR_FUSED_TARGET
#endif

// The operations that have evaluation routines of their own: each applies the plain double
// operation and tells, by the test for its kind, whether that has the bits of the extended one.
// Exact is the portable test, FusedExact the one built on the fused multiply-add.
namespace quenmar::detail {

// The step's own routine, which decides every case exactly: the rare path of every routine.
[[gnu::noinline]] double RunOwnRoutine(const TEvaluationStep& Step);

struct TAddition {
    static constexpr int kArity = 2;
    static double Apply(double A, double B) { return A + B; }
    static bool Exact(double A, double B, double Sum) { return SumIsExact(A, B, Sum); }
    static bool FusedExact(double A, double B, double Sum) { return SumIsExact(A, B, Sum); }
};

struct TSubtraction {
    static constexpr int kArity = 2;
    static double Apply(double A, double B) { return A - B; }
    static bool Exact(double A, double B, double Sum) { return SumIsExact(A, -B, Sum); }
    static bool FusedExact(double A, double B, double Sum) { return SumIsExact(A, -B, Sum); }
};

struct TMultiplication {
    static constexpr int kArity = 2;
    static double Apply(double A, double B) { return A * B; }
    static bool Exact(double A, double B, double Product) { return ProductIsExact(A, B, Product); }
    [[gnu::always_inline]] static bool FusedExact(double A, double B, double Product) {
        return FusedProductIsExact(A, B, Product);
    }
};

struct TDivision {
    static constexpr int kArity = 2;
    static double Apply(double A, double B) { return A / B; }
    static bool Exact(double A, double B, double Quotient) {
        return QuotientIsExact(A, B, Quotient);
    }
    [[gnu::always_inline]] static bool FusedExact(double A, double B, double Quotient) {
        return FusedQuotientIsExact(A, B, Quotient);
    }
};

struct TNegation {
    static constexpr int kArity = 1;
    static double Apply(double A, double) { return -A; }
    static bool Exact(double, double, double) { return true; }
    static bool FusedExact(double, double, double) { return true; }
};

struct TSquaring {
    static constexpr int kArity = 1;
    static double Apply(double A, double) { return A * A; }
    static bool Exact(double A, double, double Square) { return ProductIsExact(A, A, Square); }
    [[gnu::always_inline]] static bool FusedExact(double A, double, double Square) {
        return FusedProductIsExact(A, A, Square);
    }
};

struct TRoot {
    static constexpr int kArity = 1;
    static double Apply(double A, double) { return std::sqrt(A); }
    static bool Exact(double A, double, double Root) { return RootIsExact(A, Root); }
    [[gnu::always_inline]] static bool FusedExact(double A, double, double Root) {
        return FusedRootIsExact(A, Root);
    }
};

// A real exponent of a positive base: the library's pow, as the step's own routine takes it;
// every other case (integral exponents among them) goes to that routine.
struct TRealPower {
    static constexpr int kArity = 2;
    static double Apply(double A, double B) { return std::pow(A, B); }
    static bool Exact(double A, double B, double Power) {
        return (A > 0) & (A < kInfinity) & (B != std::trunc(B)) & (std::fabs(Power) < kInfinity);
    }
    static bool FusedExact(double A, double B, double Power) { return Exact(A, B, Power); }
    static constexpr double kInfinity = __builtin_huge_val();
};

// The library functions of one argument, with the argument ranges where their own routines take
// the library's value as it is; everything else goes to those routines, which decide the faults.
template <double (*TFunction)(double)>
struct TLibraryFunction {
    static constexpr int kArity = 1;
    static double Apply(double A, double) { return TFunction(A); }
};

inline constexpr double kTrigonometricLimit = 0x1p63;

template <double (*TFunction)(double)>
struct TTrigonometric : TLibraryFunction<TFunction> {
    static bool Exact(double A, double, double) { return std::fabs(A) < kTrigonometricLimit; }
    static bool FusedExact(double A, double, double) { return std::fabs(A) < kTrigonometricLimit; }
};

template <double (*TFunction)(double)>
struct TLogarithm : TLibraryFunction<TFunction> {
    static bool Exact(double A, double, double) { return A > 0; }
    static bool FusedExact(double A, double, double) { return A > 0; }
};

inline double LibrarySin(double X) { return std::sin(X); }
inline double LibraryCos(double X) { return std::cos(X); }
inline double LibraryTan(double X) { return std::tan(X); }
inline double LibraryArcTan(double X) { return std::atan(X); }
inline double LibraryExp(double X) { return std::exp(X); }
inline double LibraryLn(double X) { return std::log(X); }
inline double LibraryLog10(double X) { return std::log10(X); }
inline double LibraryLog2(double X) { return std::log2(X); }

using TSine = TTrigonometric<LibrarySin>;
using TCosine = TTrigonometric<LibraryCos>;
using TTangent = TTrigonometric<LibraryTan>;
using TNaturalLog = TLogarithm<LibraryLn>;
using TDecimalLog = TLogarithm<LibraryLog10>;
using TBinaryLog = TLogarithm<LibraryLog2>;

struct TArcTangent : TLibraryFunction<LibraryArcTan> {
    static bool Exact(double, double, double) { return true; }
    static bool FusedExact(double, double, double) { return true; }
};

// A finite result of a finite argument.
struct TExponential : TLibraryFunction<LibraryExp> {
    static bool Exact(double A, double, double Result) {
        return (Result < TRealPower::kInfinity) & (A > -TRealPower::kInfinity);
    }
    static bool FusedExact(double A, double B, double Result) { return Exact(A, B, Result); }
};

// ABS, MAX and MIN copy a cell's bits, so the routine is the operation itself.
struct TAbsolute {
    static constexpr int kArity = 1;
    static double Apply(double A, double) { return std::fabs(A); }
    static bool Exact(double, double, double) { return true; }
    static bool FusedExact(double, double, double) { return true; }
};

struct TMaximum {
    static constexpr int kArity = 2;
    static double Apply(double A, double B) { return A >= B ? A : B; }
    static bool Exact(double, double, double) { return true; }
    static bool FusedExact(double, double, double) { return true; }
};

struct TMinimum {
    static constexpr int kArity = 2;
    static double Apply(double A, double B) { return A < B ? A : B; }
    static bool Exact(double, double, double) { return true; }
    static bool FusedExact(double, double, double) { return true; }
};

template <class TOperation, TSources Sources>
[[gnu::always_inline]] inline double FirstOperand(const TEvaluationStep& Step, double Previous) {
    return Sources == kFirstFromPrevious ? Previous : *Step.Arg1;
}

template <class TOperation, TSources Sources>
[[gnu::always_inline]] inline double SecondOperand(const TEvaluationStep& Step, double Previous) {
    if constexpr (TOperation::kArity == 1) return 0;
    return Sources == kSecondFromPrevious ? Previous : *Step.Arg2;
}

// The routine of two neighbouring steps, or nullptr when the two have none; built on the fused
// multiply-add.
TEvaluationProc FusedPairRoutine(const TCalcStep& First, TSources FirstSources,
                                 const TCalcStep& Second, TSources SecondSources);

}  // namespace quenmar::detail
