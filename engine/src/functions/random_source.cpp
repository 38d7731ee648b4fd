#include <atomic>
#include <cmath>
#include <cstdint>

#include "arithmetic/fault_policy.h"
#include "functions/functions_routines.h"
#include "quenmar/functions.h"

namespace quenmar {

namespace {

// One linear congruential sequence for the whole process, never reseeded by the engine, so
// every run draws the same numbers. Parsers in several threads share it: each draw takes the
// next number of the one sequence, so no number is drawn twice and one thread alone sees the
// sequence in its order.
std::atomic<std::uint32_t> seed{0};

// The seed of this thread's TPrivateRandomSequence, when one lives.
thread_local std::uint32_t* privateSeed = nullptr;

constexpr std::uint32_t Advance(std::uint32_t Seed) { return Seed * 134775813u + 1u; }

// Advances the seed once; the new seed over 2^32 is exact in a double, in [0, 1).
long double NextRandom() {
    if (privateSeed) [[unlikely]] {
        *privateSeed = Advance(*privateSeed);
        return std::ldexp(static_cast<long double>(*privateSeed), -32);
    }
    std::uint32_t current = seed.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do {
        next = Advance(current);
    } while (!seed.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return std::ldexp(static_cast<long double>(next), -32);
}

}  // namespace

std::uint32_t RandomSeed() noexcept { return seed.load(std::memory_order_relaxed); }
void SetRandomSeed(std::uint32_t Seed) noexcept { seed.store(Seed, std::memory_order_relaxed); }

TPrivateRandomSequence::TPrivateRandomSequence(std::uint32_t Seed) noexcept : FSeed(Seed) {
    privateSeed = &FSeed;
}
TPrivateRandomSequence::~TPrivateRandomSequence() { privateSeed = nullptr; }

namespace detail {

bool DrawsFromPrivateSequence() noexcept { return privateSeed != nullptr; }

void StepRnd(PCalcStep Step) {
    const long double whole = std::trunc(static_cast<long double>(*Step->Arg1));
    *Step->Dest = StoreLazily(whole * NextRandom(), [&] { return IsInfinite(whole); });
}

// The argument was evaluated by the earlier steps; its value plays no part.
void StepRandom(PCalcStep Step) { *Step->Dest = static_cast<double>(NextRandom()); }

}  // namespace detail

}  // namespace quenmar
