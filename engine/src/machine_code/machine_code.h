#pragma once

#include <cstddef>
#include <cstdint>

#include "evaluate/step_block.h"

// Machine code for a block: the operator steps run as x86-64 instructions with the same exactness
// tests the evaluation routines use; a step whose test fails, and every step without code of its
// own, hands back to EvaluateStepBlock, whose ContinueMachineCode runs the step's own routine and
// re-enters the code at the following step. The code itself never calls anything that can raise, so
// no exception unwinds through it.
namespace quenmar {

namespace detail {

struct TMachineCodeOptions {
    // Every exactness test of the code fails, so every step with a test runs its own routine.
    bool FailTests = false;
};

// Reads of a list before it gets machine code under TMachineCodeUse::Tiered.
inline constexpr std::uint32_t kMachineCodeThreshold = 1000;

// Generates the code of a block; nullptr when this build or this processor has no machine code,
// or when executable memory is refused.
TMachineCode* GenerateMachineCode(const TStepBlock& Block, TMachineCodeOptions Options) noexcept;

// Gives the block machine code now, when it can be generated.
void CompileMachineCode(const TStepBlock& Block, TMachineCodeOptions Options = {}) noexcept;

// Whether this build can generate machine code on this processor.
bool MachineCodeSupported() noexcept;

// Test hook: while set, every request for executable memory is refused, as a W^X policy that
// forbids executable mappings would refuse it.
void RefuseExecutableMemory(bool Refuse) noexcept;
bool ExecutableMemoryRefused() noexcept;

// Executable memory for Size bytes of code, from one allocator shared by every thread: Executable
// is the address the code runs at, Writable a separate view of the same bytes for writing it, so
// no page is ever writable and executable at once. False when refused.
bool AllocateCode(std::size_t Size, void*& Executable, void*& Writable) noexcept;
// Returns memory from AllocateCode.
void ReleaseCode(void* Executable) noexcept;
// The bytes of code allocated and not yet released, over all threads.
std::size_t CodeBytesInUse() noexcept;

}  // namespace detail
}  // namespace quenmar
