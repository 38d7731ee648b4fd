#include "quenmar/functions.h"

namespace quenmar {

namespace {
std::uint32_t seed = 0;
}

// Placeholder until the function library lands.
void RegisterStandardFunctions(TFunctionTable&, TFunctionTable&) {}
std::uint32_t RandomSeed() { return seed; }
void SetRandomSeed(std::uint32_t Seed) { seed = Seed; }

}  // namespace quenmar
