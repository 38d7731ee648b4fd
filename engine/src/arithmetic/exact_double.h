#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Tests that tell when a plain double operation gives the same bits as the same operation done
// with a 64-bit significand and rounded once more to double. The two roundings differ only when
// the first one lands exactly on a midpoint between two doubles that the exact result was not
// on; each test below reports false for that narrow window (and for the ranges where it cannot
// reason cheaply: zeros, subnormals, infinities), and the caller then takes the extended route.
namespace quenmar::detail {

inline constexpr std::uint64_t kMagnitudeMask = 0x7FFF'FFFF'FFFF'FFFF;
inline constexpr std::uint64_t kSignificandMask = 0x000F'FFFF'FFFF'FFFF;
inline constexpr std::uint64_t kHiddenBit = 0x0010'0000'0000'0000;

inline std::uint64_t MagnitudeBits(double Value) {
    return std::bit_cast<std::uint64_t>(Value) & kMagnitudeMask;
}

// The biased exponent field, 0 for zeros and subnormals, 0x7FF for infinities.
inline std::uint64_t ExponentField(double Value) { return MagnitudeBits(Value) >> 52; }

// Sum is a + b (or a - b with b negated) rounded to double. Either the operands' exponents lie
// within 10 of each other, so the exact sum has at most 64 significant bits and the first
// rounding changes nothing (below 2^1009 it cannot overflow either), or the exact error from
// Knuth's two-sum tells: the extended rounding can only differ when that error lies within 2^-11 of
// half the gap to the neighbouring double (a quarter of the last place below a power of two)
// without being exactly half of it. A sum that is not finite fails both tests.
inline bool SumIsExact(double A, double B, double Sum) {
    const std::uint64_t a = ExponentField(A);
    if (__builtin_expect((a - ExponentField(B) + 10 <= 20) & (a <= 0x7F0), 1)) return true;
    const double bPart = Sum - A;
    const double aPart = Sum - bPart;
    const double error = (A - aPart) + (B - bPart);
    const std::uint64_t sum = MagnitudeBits(Sum), exactError = MagnitudeBits(error);
    const std::uint64_t exponent = sum & ~kSignificandMask;
    if (exponent <= 55ull << 52) return exactError == 0;  // the gap is itself subnormal
    if ((sum & kSignificandMask) == 0)
        return exactError < ((exponent - (55ull << 52)) | 0x000F'FC00'0000'0000);
    const std::uint64_t half = exponent - (53ull << 52);
    const std::uint64_t windowStart = (exponent - (54ull << 52)) | 0x000F'FC00'0000'0000;
    return exactError < windowStart || exactError == half;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 TWideProduct;

// Both operands normal (neither zero nor subnormal) and the result normal (at least
// 2^-1021, so that no subnormal rounding can follow) and finite.
inline bool NormalOperation(double A, double B, double Result) {
    const std::uint64_t a = ExponentField(A), b = ExponentField(B), r = ExponentField(Result);
    // An infinite operand makes the result infinite, NaN or zero, which the last test refuses.
    return (((a - 1) | (b - 1)) < 0x800) & (r - 2 < 0x7FD);
}

inline std::uint64_t Significand(double Value) {
    return (std::bit_cast<std::uint64_t>(Value) & kSignificandMask) | kHiddenBit;
}

// Product is a * b rounded to double. The exact product of the significands has 105 or 106 bits;
// the bits below the kept 53 decide: within 2^-12 of one half, rounding to 64 bits first could
// create a tie.
inline bool ProductIsExact(double A, double B, double Product) {
    const TWideProduct exact = static_cast<TWideProduct>(Significand(A)) * Significand(B);
    // The dropped bits brought to a frame of 53 bits, whatever the product's top bit.
    const auto shortProduct = static_cast<std::uint64_t>(exact >> 105) ^ 1;
    const std::uint64_t rest =
        (static_cast<std::uint64_t>(exact) << shortProduct) & ((1ull << 53) - 1);
    return NormalOperation(A, B, Product) & (rest - (1ull << 52) + (1ull << 41) > (1ull << 42));
}

// Root is the square root of x rounded to double. With x = (m + d)^2 in units of the root's last
// place squared, the remainder x - m^2 is about 2 m d, exact modulo 2^64; the window is taken a
// little wider than needed, d within 2^-11 of one half. x must be positive, normal and finite;
// a root that is a power of two passes only when exact.
inline bool RootIsExact(double X, double Root) {
    const std::uint64_t x = std::bit_cast<std::uint64_t>(X),
                        root = std::bit_cast<std::uint64_t>(Root);
    const std::uint64_t scale = (x >> 52) - 2 * (root >> 52) + 1075;  // 52 or 53 for a normal x
    const std::uint64_t m = Significand(Root);
    const auto remainder = static_cast<std::int64_t>((Significand(X) << (scale & 63)) - m * m);
    const std::uint64_t distance =
        remainder < 0 ? 0 - static_cast<std::uint64_t>(remainder) : remainder;
    const bool inRange = (x - kHiddenBit < 0x7FE0'0000'0000'0000) & (scale - 52 <= 1);
    return inRange & ((distance << 10) < m * 1023) &
           ((root & kSignificandMask) != 0 || distance == 0);
}

// Quotient is a / b rounded to double. The remainder a - q b, exact in integers, measures how far
// the exact quotient lies from q in units of q's last place: within 2^-12 of one half is the
// window. The quotient of two normal significands never falls below q's binade.
inline bool QuotientIsExact(double A, double B, double Quotient) {
    const std::uint64_t a = Significand(A), b = Significand(B);
    // The remainder is below 2^53 in magnitude, so arithmetic modulo 2^64 finds it exactly.
    const std::uint64_t scaled = a << (a >= b ? 52 : 53);
    const auto remainder = static_cast<std::int64_t>(scaled - Significand(Quotient) * b);
    const std::uint64_t distance =
        remainder < 0 ? 0 - static_cast<std::uint64_t>(remainder) : remainder;
    return NormalOperation(A, B, Quotient) & ((distance << 12) < b * 2047);
}
#else
inline bool ProductIsExact(double, double, double) { return false; }
inline bool QuotientIsExact(double, double, double) { return false; }
#endif

// The same tests for machines with a fused multiply-add, which gives the exact error of a product
// or the exact remainder of a quotient or root directly, so each test is a few operations on
// doubles. They are meant to be inlined into routines compiled for that instruction.
//
// With x the exact result and r its rounding to double, the two roundings differ only when the
// 64-bit rounding of x lands on a midpoint of x's binade, that is when |x - r| lies within 2^-11
// of half a last place h. The tests take the binade from r: the two differ only when x lies just
// under a power of two that r rounds up to, and there the midpoint, which the extended route may
// land on, ties to that power of two, as r did. kMidpointWindow is 2^-53 (1 - 2^-11), so that
// times 2^E gives h (1 - 2^-11); the quotient and root tests round their threshold once more and
// use a window twice as wide against that.
inline constexpr double kMidpointWindow = 0x1p-53 - 0x1p-64;
inline constexpr double kWideMidpointWindow = 0x1p-53 - 0x1p-63;
// A threshold below this may have been rounded into the subnormal range, and the exact error or
// remainder beneath it may not be representable: those cases take the extended route.
inline constexpr double kSmallestThreshold = 0x1p-960;

// 2^E for the exponent E of |Rounded| (infinity and NaN stay themselves).
[[gnu::always_inline]] inline double BinadeOf(double Rounded) {
    return std::bit_cast<double>(MagnitudeBits(Rounded) & ~kSignificandMask);
}

// |Error| below Threshold, and Threshold large enough to trust; a NaN or an infinity anywhere
// (operands, result, error) fails, and so does a zero result. Adding the floor cannot round
// below either addend, so one comparison decides both.
[[gnu::always_inline]] inline bool ErrorBelow(double Error, double Threshold) {
    return std::fabs(Error) + kSmallestThreshold < Threshold;
}

// Product is a * b rounded to double; needs a fused multiply-add in the caller's target.
[[gnu::always_inline]] inline bool FusedProductIsExact(double A, double B, double Product) {
    const double error = __builtin_fma(A, B, -Product);
    return ErrorBelow(error, BinadeOf(Product) * kMidpointWindow);
}

// Quotient is a / b rounded to double: the remainder a - q b is exact, and the exact quotient
// lies |remainder| / |b| away from q. The threshold takes |b| 2^E first: about |a|, it cannot
// overflow, and it is exact unless it is subnormal, where the threshold is below the floor.
// The window times 2^E first would turn subnormal for quotients below 2^-969 and could round up
// by more than the window's margin, which a large |b| then lifts above the floor.
[[gnu::always_inline]] inline bool FusedQuotientIsExact(double A, double B, double Quotient) {
    const double remainder = __builtin_fma(-Quotient, B, A);
    return ErrorBelow(remainder, (std::fabs(B) * BinadeOf(Quotient)) * kWideMidpointWindow);
}

// Root is the square root of x rounded to double: x - root^2 = 2 root d + d^2 is exact, with d
// the distance of the exact root from the rounded one.
[[gnu::always_inline]] inline bool FusedRootIsExact(double X, double Root) {
    const double remainder = __builtin_fma(-Root, Root, X);
    return ErrorBelow(remainder, (2 * Root) * (BinadeOf(Root) * kWideMidpointWindow));
}

}  // namespace quenmar::detail
