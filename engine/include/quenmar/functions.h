#pragma once

#include <cstdint>

#include "quenmar/calc_step.h"

namespace quenmar {

// Registers the twenty-four one-argument and the six two-argument functions. Raises
// EDuplicateName when a table holds one of their names already.
void RegisterStandardFunctions(TFunctionTable& Functions1, TFunctionTable& Functions2);

// The process-wide seed of RND and RANDOM: 0 at start, advanced once per drawing step.
std::uint32_t RandomSeed() noexcept;
// Puts the seed back to a value; hosts that need a fresh sequence (tests) use it.
void SetRandomSeed(std::uint32_t Seed) noexcept;

// While it lives, RND and RANDOM on the thread that made it draw from a copy of the sequence that
// starts at Seed, and the process-wide seed is left alone: a host can evaluate ahead without
// changing what later draws give. One at a time per thread.
class TPrivateRandomSequence {
public:
    explicit TPrivateRandomSequence(std::uint32_t Seed) noexcept;
    ~TPrivateRandomSequence();
    TPrivateRandomSequence(const TPrivateRandomSequence&) = delete;
    TPrivateRandomSequence& operator=(const TPrivateRandomSequence&) = delete;
    // The copy's seed after the draws so far.
    std::uint32_t Seed() const noexcept { return FSeed; }

private:
    std::uint32_t FSeed;
};

}  // namespace quenmar
