#pragma once

#include <cstddef>
#include <cstdint>

namespace quenmar {

// When reads of a list run machine code instead of the evaluation routines: never, after
// kMachineCodeThreshold reads (so a list read a few times never pays for generating code), or
// from the first read. Results and faults are the same either way.
enum class TMachineCodeUse : std::uint8_t { Off, Tiered, Immediate };

// The use of machine code taken from the environment variable QUENMAR_MACHINE_CODE ("0" or
// "off": Off, "immediate": Immediate, anything else or unset: Tiered).
TMachineCodeUse DefaultMachineCodeUse() noexcept;

// The assembler library this build of the engine generates machine code with, and its version
// ("asmjit 1.9.0"); an empty text when the build generates none.
const char* MachineCodeAssembler() noexcept;

// The part of a compiled block that a read needs, declared here so that a read reaches the
// block's machine code without a call into the engine first; the rest of the block is private to
// the engine.
namespace detail {
// What one run of the code returns (in rax and xmm0): the index of the step that needs its own
// routine, or the block's step count when the list is done; Value is then the last result.
struct TMachineResult {
    std::uint64_t Next;
    double Value;
};
using TMachineStart = TMachineResult (*)();

// The head of a block: where its machine code starts (nullptr while it has none) and its step
// count. A moved-from head has no code.
struct TBlockHead {
    TBlockHead() = default;
    TBlockHead(TBlockHead&& Other) noexcept : Start(Other.Start), Count(Other.Count) {
        Other.Start = nullptr;
    }
    TBlockHead& operator=(TBlockHead&& Other) noexcept {
        Start = Other.Start;
        Count = Other.Count;
        Other.Start = nullptr;
        return *this;
    }

    mutable TMachineStart Start = nullptr;
    std::size_t Count = 0;
};

// Runs the block's code from step Next on, each step that hands back by its own routine; raises
// what those raise.
double ContinueMachineCode(const TBlockHead& Block, std::uint64_t Next);
// Runs the block's evaluation form, first generating its code when its reads have counted down.
double InterpretStepBlock(const TBlockHead& Block);
}  // namespace detail

// Runs the steps of a block in order and returns the last one's result (0 for none), as
// EvaluateSteps does over the same list, with the same cells written and the same faults raised.
// The result is a double, so an inline caller can keep it out of the x87 registers. Inline, so
// that a read of machine code costs one call.
inline double EvaluateStepBlock(const detail::TBlockHead& Block) {
    if (Block.Start) [[likely]] {
        const detail::TMachineResult result = Block.Start();
        if (result.Next == Block.Count) [[likely]]
            return result.Value;
        return detail::ContinueMachineCode(Block, result.Next);
    }
    return detail::InterpretStepBlock(Block);
}

}  // namespace quenmar
