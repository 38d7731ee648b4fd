// The operator routines take plain double arithmetic where it gives the same bits as computing
// with a 64-bit significand and rounding once more to double, and the extended route elsewhere.
// This compares them, over millions of random and adversarial operand pairs, with that
// straightforward extended computation written out here: the same bits, or the same fault.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "evaluate/evaluation_step.h"
#include "functions/function_table.h"
#include "functions/functions_routines.h"
#include "quenmar/exceptions.h"
#include "steps/step_list.h"

using namespace quenmar;

namespace {

// Sanitizer builds run the same generators on fewer pairs.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPairsPerGenerator = 60'000;
#else
constexpr int kPairsPerGenerator = 500'000;
#endif

constexpr double kInf = std::numeric_limits<double>::infinity();

// SQRT is run as the function step it is; the other kinds are operator steps.
constexpr TStepKind kSqrt = skFunction1;

// A result: the stored bits, or the fault's message.
struct TOutcome {
    std::uint64_t bits = 0;
    std::string fault;
    bool operator==(const TOutcome&) const = default;
};

TOutcome Stored(double Value) { return {std::bit_cast<std::uint64_t>(Value), ""}; }
TOutcome Fault(const char* Message) { return {0, Message}; }

// The reference: one extended operation, one rounding to double, and the fault policy (a NaN is
// invalid; an infinity is an overflow unless an infinite operand carried it; a finite dividend
// over zero divides by zero).
TOutcome Reference(TStepKind Kind, double A, double B) {
    const long double a = A, b = B;
    long double exact = 0;
    switch (Kind) {
        case skAdd:
            exact = a + b;
            break;
        case skSubtract:
            exact = a - b;
            break;
        case skMultiply:
            exact = a * b;
            break;
        case skSquare:
            exact = a * a;
            break;
        case skDivide:
            exact = a / b;
            break;
        case kSqrt:
            if (a < 0) return Fault("Invalid floating point operation");
            exact = std::sqrt(a);
            break;
        default:
            ADD_FAILURE() << "no reference for kind " << int(Kind);
    }
    if (std::isnan(exact)) return Fault("Invalid floating point operation");
    const auto stored = static_cast<double>(exact);
    if (!std::isinf(stored)) return Stored(stored);
    if (Kind == skDivide && B == 0 && !std::isinf(A))
        return Fault("Floating point division by zero");
    const bool binary = Kind == skAdd || Kind == skSubtract || Kind == skMultiply;
    const bool carried = std::isinf(A) || (binary && std::isinf(B));
    return carried ? Stored(stored) : Fault("Floating point overflow");
}

// A step of Kind over A and B with its cells, bound.
struct TStepFixture {
    double arg1, arg2, dest = 0;
    TCalcStep step;
    TStepFixture(TStepKind Kind, double A, double B) : arg1(A), arg2(B) {
        step.Kind = Kind;
        step.Arg1 = &arg1;
        step.Arg2 = Kind == skSquare || Kind == kSqrt ? nullptr : &arg2;
        step.Dest = &dest;
        if (Kind == kSqrt) {
            step.Proc = detail::StepSqrt;
            step.Function = detail::fnSqrt;
        }
        BindSteps(&step);
    }
};

// The step's own routine.
TOutcome Routine(TStepKind Kind, double A, double B) {
    TStepFixture fixture(Kind, A, B);
    try {
        fixture.step.Proc(&fixture.step);
    } catch (const EMathError& error) {
        return {0, error.Message};
    }
    return Stored(fixture.dest);
}

using detail::kFirstFromPrevious;
using detail::kFromCells;
using detail::kSecondFromPrevious;
using detail::TSources;
constexpr int kSourceCount = kSecondFromPrevious + 1;

// The step's evaluation routine, plain or built on the fused multiply-add, with operands from
// Sources; what it returns must be what it stores.
TOutcome EvaluationRoutine(TStepKind Kind, double A, double B, bool Fused, TSources Sources) {
    TStepFixture fixture(Kind, A, B);
    if (!fixture.step.Arg2 && Sources == kSecondFromPrevious) Sources = kFromCells;
    const double previous = Sources == kFirstFromPrevious    ? A
                            : Sources == kSecondFromPrevious ? B
                                                             : 0;
    const TEvaluationStep step{fixture.step.Arg1, fixture.step.Arg2, fixture.step.Dest,
                               detail::EvaluationRoutine(fixture.step, Sources, Fused),
                               &fixture.step};
    TEvaluationResult returned{};
    try {
        returned = step.Proc(step, previous);
    } catch (const EMathError& error) {
        return {0, error.Message};
    }
    if (std::bit_cast<std::uint64_t>(returned.Value) !=
            std::bit_cast<std::uint64_t>(fixture.dest) ||
        returned.Next != &step + 1)
        return Fault("returned a value other than the one stored, or the wrong next step");
    return Stored(fixture.dest);
}

// Every way the step can run on A and B, named.
std::vector<std::pair<std::string, TOutcome>> AllRoutines(TStepKind Kind, double A, double B,
                                                          TSources Sources) {
    std::vector<std::pair<std::string, TOutcome>> outcomes = {
        {"own routine", Routine(Kind, A, B)},
        {"evaluation routine", EvaluationRoutine(Kind, A, B, false, Sources)}};
    if (detail::HasFusedMultiplyAdd())
        outcomes.emplace_back("fused evaluation routine",
                              EvaluationRoutine(Kind, A, B, true, Sources));
    return outcomes;
}

// Plain double arithmetic, to count the pairs where the two roundings really differ.
double Plain(TStepKind Kind, double A, double B) {
    switch (Kind) {
        case skAdd:
            return A + B;
        case skSubtract:
            return A - B;
        case skMultiply:
            return A * B;
        case skSquare:
            return A * A;
        case kSqrt:
            return std::sqrt(A);
        default:
            return A / B;
    }
}

struct TPair {
    double a, b;
};

class TOperands {
public:
    explicit TOperands(std::uint64_t Seed) : FRandom(Seed) {}

    // Any bit pattern but a NaN: zeros, subnormals, infinities, every exponent.
    double AnyDouble() {
        for (;;) {
            const double value = std::bit_cast<double>(FRandom());
            if (!std::isnan(value)) return value;
        }
    }
    // A random significand with the exponent E and a random sign.
    double WithExponent(int E) {
        const std::uint64_t significand = FRandom() & 0x000F'FFFF'FFFF'FFFF;
        const double value =
            std::ldexp(std::bit_cast<double>(0x3FF0'0000'0000'0000 | significand), E);
        return FRandom() & 1 ? -value : value;
    }
    int Between(int Low, int High) {
        return std::uniform_int_distribution<int>(Low, High)(FRandom);
    }
    std::uint64_t Bits() { return FRandom(); }

private:
    std::mt19937_64 FRandom;
};

using TGenerator = TPair (*)(TOperands&);

const std::vector<std::pair<const char*, TGenerator>>& Generators() {
    static const std::vector<std::pair<const char*, TGenerator>> generators = {
        {"any bit patterns",
         [](TOperands& r) {
             return TPair{r.AnyDouble(), r.AnyDouble()};
         }},
        // Exponents up to 80 apart: the long sums where the exact result needs more than 64 bits,
        // and cancellations when the signs differ.
        {"spread exponents",
         [](TOperands& r) {
             const int e = r.Between(-60, 60);
             return TPair{r.WithExponent(e), r.WithExponent(e - r.Between(0, 80))};
         }},
        // b close to half a unit in a's last place, give or take a few units of b's own last
        // places: the sums whose extended rounding lands on a tie between two doubles.
        {"near ties of a sum",
         [](TOperands& r) {
             const double a = r.WithExponent(r.Between(-40, 40));
             int e;
             std::frexp(a, &e);
             const double half = std::ldexp(1.0, e - 54);
             const double nudge =
                 std::ldexp(static_cast<double>(r.Between(-4, 4)), e - 54 - r.Between(8, 60));
             const double b = (half + nudge) * (r.Bits() & 1 ? -1 : 1);
             return TPair{a, b};
         }},
        // Products and quotients that leave the double range at either end, into subnormals and
        // beyond the largest double.
        {"range edges",
         [](TOperands& r) {
             const int e = r.Between(-1074, 1023);
             return TPair{r.WithExponent(e), r.WithExponent(r.Between(-1074, 1023) / 2 - e / 2)};
         }},
        // Significands whose exact product drops bits within a few units of one half: the
        // products right at the edge of the double-rounding window. b's significand is chosen
        // modulo 2^53 as (2^52 + nudge) / a's (a made odd, so it has an inverse).
        {"near ties of a product",
         [](TOperands& r) {
             const std::uint64_t low53 = (1ull << 53) - 1;
             const std::uint64_t a = (r.Bits() & low53) | (1ull << 52) | 1;
             std::uint64_t inverse = a;  // Newton's iteration for a^-1 modulo 2^64
             for (int i = 0; i < 6; ++i) inverse *= 2 - a * inverse;
             const std::uint64_t target =
                 (1ull << 52) + r.Between(-64, 64) * (1ull << r.Between(0, 12));
             const std::uint64_t b = ((target * inverse) & low53) | (1ull << 52);
             const int e = r.Between(-30, 30);
             return TPair{std::ldexp(static_cast<double>(a), e - 52),
                          std::ldexp(static_cast<double>(b), -e - 52) * (r.Bits() & 1 ? -1 : 1)};
         }},
        {"huge and tiny",
         [](TOperands& r) {
             const int pick = r.Between(0, 3);
             const int e1 = pick & 1 ? r.Between(960, 1023) : r.Between(-1074, -960);
             const int e2 = pick & 2 ? r.Between(960, 1023) : r.Between(-1074, -960);
             return TPair{r.WithExponent(e1), r.WithExponent(e2)};
         }},
        // Quotients in the lowest binades of the normal range over divisors large enough that
        // their tests' thresholds clear the floor (2^-960) by far.
        {"small quotients over large divisors",
         [](TOperands& r) {
             const int divisor = r.Between(200, 1023);
             return TPair{r.WithExponent(r.Between(-1022, -990) + divisor),
                          r.WithExponent(divisor)};
         }},
    };
    return generators;
}

}  // namespace

TEST(FastRoutes, MatchTheExtendedComputationBitForBit) {
    const TStepKind kinds[] = {skAdd, skSubtract, skMultiply, skSquare, skDivide, kSqrt};
    for (const TStepKind kind : kinds) {
        long long compared = 0, mismatches = 0, doubleRoundings = 0;
        TOperands operands(0x5EED0000u + kind);
        for (const auto& [name, generate] : Generators()) {
            for (int i = 0; i < kPairsPerGenerator; ++i) {
                TPair pair = generate(operands);
                // Roots mostly of non-negative numbers: a negative one only ever faults.
                if (kind == kSqrt && i % 64 != 0) pair.a = std::fabs(pair.a);
                const TOutcome expected = Reference(kind, pair.a, pair.b);
                ++compared;
                if (expected.fault.empty() &&
                    expected.bits != std::bit_cast<std::uint64_t>(Plain(kind, pair.a, pair.b)))
                    ++doubleRoundings;
                const auto sources = static_cast<TSources>(i % kSourceCount);
                for (const auto& [routine, actual] : AllRoutines(kind, pair.a, pair.b, sources)) {
                    if (actual == expected) continue;
                    if (++mismatches <= 5)
                        ADD_FAILURE()
                            << "kind " << int(kind) << " (" << name << "), " << routine << " on "
                            << std::hexfloat << pair.a << ", " << pair.b << ": " << actual.fault
                            << " " << std::bit_cast<double>(actual.bits) << " instead of "
                            << expected.fault << " " << std::bit_cast<double>(expected.bits);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "kind " << int(kind) << " over " << compared << " pairs";
        // The generators must reach the rare pairs where plain double arithmetic would be wrong,
        // or the comparison proves little.
        EXPECT_GT(doubleRoundings, 20) << "kind " << int(kind);
        RecordProperty("pairs_kind_" + std::to_string(int(kind)), std::to_string(compared));
        std::printf("kind %d: %lld pairs, %lld where plain double arithmetic differs\n", int(kind),
                    compared, doubleRoundings);
    }
}

// The cases that come out of a fast test: the exact ties that are not double-rounding cases, a
// sum just past the largest double, and operands at the boundaries of the normal range.
TEST(FastRoutes, AgreeOnTheEdgesOfTheirTests) {
    const double max = std::numeric_limits<double>::max(),
                 tiny = std::numeric_limits<double>::min();
    const double denormal = std::numeric_limits<double>::denorm_min();
    const double ulp1 = std::ldexp(1.0, -52);
    const struct {
        double a, b;
    } pairs[] = {
        {1, ulp1 / 2},
        {1, ulp1 / 2 + ulp1 / 4096},
        {1, -ulp1 / 4},
        {1, -ulp1 / 4 - ulp1 / 8192},
        {1 + ulp1, ulp1 / 2},
        {max, std::ldexp(1.0, 970)},
        {max, max},
        {-max, -max},
        {tiny, tiny},
        {tiny, -denormal},
        {denormal, 0.5},
        {0, 0},
        {-0.0, 0},
        {kInf, 1},
        {kInf, -kInf},
        {kInf, 0},
        {1, 0},
        {0, kInf},
        {3, 1.0 / 3},
        {std::ldexp(1.0, 1000), 1e-300},
        {std::ldexp(1.0, -1021), 0.5},
        {std::ldexp(1.0, -1021), 2},
        {1.5, std::ldexp(1.0, 1023)},
    };
    for (const TStepKind kind : {skAdd, skSubtract, skMultiply, skSquare, skDivide, kSqrt})
        for (const auto& pair : pairs)
            for (const auto& [a, b] : {std::pair{pair.a, pair.b}, std::pair{pair.b, pair.a}})
                for (int sources = 0; sources < kSourceCount; ++sources)
                    for (const auto& [routine, actual] :
                         AllRoutines(kind, a, b, static_cast<TSources>(sources)))
                        EXPECT_EQ(actual, Reference(kind, a, b))
                            << "kind " << int(kind) << ", " << routine << " on " << std::hexfloat
                            << a << ", " << b;
}
