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

}  // namespace quenmar
