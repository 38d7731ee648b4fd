#pragma once

#include <cstddef>
#include <cstdint>

#include "quenmar/step_list.h"

// Machine code for a block: the operator steps run as x86-64 instructions with the same exactness
// tests the evaluation routines use; a step whose test fails, and every step without code of its
// own, hands back to RunMachineCode, which runs the step's own routine and re-enters the code at
// the following step. The code itself never calls anything that can raise, so no exception
// unwinds through it.
namespace quenmar {

namespace detail {
// What one run of the code returns (in rax and xmm0): the index of the step that needs its own
// routine, or the block's step count when the list is done; Value is then the last result.
struct TMachineResult {
    std::uint64_t Next;
    double Value;
};
using TMachineStart = TMachineResult (*)();
using TMachineEntry = TMachineResult (*)(std::uint64_t Start);
}  // namespace detail

// The code of one block, freed with the block: Start runs it from the first step (the start of
// its memory), Resume from a given step.
struct TMachineCode {
    detail::TMachineStart Start = nullptr;
    detail::TMachineEntry Resume = nullptr;
};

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

// Runs the code from step Next on, each step that hands back by its own routine; raises what
// those raise.
double ContinueMachineCode(const TStepBlock& Block, std::uint64_t Next);

// Runs the block's code; raises what the steps' own routines raise.
inline double RunMachineCode(const TStepBlock& Block) {
    const TMachineResult result = Block.Code->Start();
    if (__builtin_expect(result.Next == Block.Count, 1)) return result.Value;
    return ContinueMachineCode(Block, result.Next);
}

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
