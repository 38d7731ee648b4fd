// Tiers, executable memory and the loop that runs a block's machine code. The generator itself is
// in machine_code_x86.cpp, built only where the assembler library was found.
#include "evaluate/machine_code.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "evaluate/evaluation_step.h"

namespace quenmar {

void TMachineCodeDelete::operator()(TMachineCode* Code) const noexcept {
    detail::UnmapCode(Code->Memory, Code->Size);
    delete Code;
}

// The setting is read once, on the first call, so later changes to the environment have no effect.
// An unset or unrecognised value, such as "1", means Tiered.
TMachineCodeUse DefaultMachineCodeUse() noexcept {
    static const TMachineCodeUse use = [] {
        const char* setting = std::getenv("QUENMAR_MACHINE_CODE");
        if (!setting) return TMachineCodeUse::Tiered;
        if (std::strcmp(setting, "0") == 0 || std::strcmp(setting, "off") == 0)
            return TMachineCodeUse::Off;
        if (std::strcmp(setting, "immediate") == 0) return TMachineCodeUse::Immediate;
        return TMachineCodeUse::Tiered;
    }();
    return use;
}

// Generates nothing itself: Off drops existing code and clears the counter, the other uses only
// set the counter, to 1 for Immediate or 1000 for Tiered. A block that already has code keeps it.
void SetMachineCodeUse(const TStepBlock& Block, TMachineCodeUse Use) noexcept {
    if (Use == TMachineCodeUse::Off) {
        Block.Code.reset();
        Block.ReadsBeforeMachineCode = 0;
        return;
    }
    // A single lone-operand step reads a cell: there is nothing to gain.
    if (Block.Code || Block.Count < 2 || !detail::MachineCodeSupported()) return;
    Block.ReadsBeforeMachineCode =
        Use == TMachineCodeUse::Immediate ? 1 : detail::kMachineCodeThreshold;
}

bool RunsMachineCode(const TStepBlock& Block) noexcept { return Block.Code != nullptr; }

namespace detail {

namespace {
std::atomic<bool> executableMemoryRefused{false};
}

void RefuseExecutableMemory(bool Refuse) noexcept { executableMemoryRefused = Refuse; }

void* MapWritable(std::size_t Size) noexcept {
    void* memory = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

// mprotect replaces the protection instead of adding to it, so the pages lose write access here
// and the code must be completely written before this call.
bool MakeExecutable(void* Memory, std::size_t Size) noexcept {
    if (executableMemoryRefused.load(std::memory_order_relaxed)) return false;
    return mprotect(Memory, Size, PROT_READ | PROT_EXEC) == 0;
}

void UnmapCode(void* Memory, std::size_t Size) noexcept {
    if (Memory) munmap(Memory, Size);
}

void CompileMachineCode(const TStepBlock& Block, TMachineCodeOptions Options) noexcept {
    // Cleared before generating, so a block whose generation fails is left with no code and a zero
    // counter, the same state Off gives.
    Block.ReadsBeforeMachineCode = 0;
    if (Block.Count == 0) return;
    Block.Code.reset(GenerateMachineCode(Block, Options));
}

// Needs Block.Code to be set. With 5 steps and a result.Next of 2, step 2 runs its own routine and
// the code resumes at 3.
double RunMachineCode(const TStepBlock& Block) {
    const TMachineEntry entry = Block.Code->Entry;
    TMachineResult result = entry(0);
    while (result.Next != Block.Count) {
        TCalcStep& step = Block.Steps[result.Next];
        step.Proc(&step);
        // After the last step's own routine there is no step left to enter at, so the value comes
        // from its cell.
        if (++result.Next == Block.Count) return *step.Dest;
        result = entry(result.Next);
    }
    return result.Value;
}

#if !defined(QUENMAR_HAS_MACHINE_CODE)
bool MachineCodeSupported() noexcept { return false; }
TMachineCode* GenerateMachineCode(const TStepBlock&, TMachineCodeOptions) noexcept {
    return nullptr;
}
#endif

}  // namespace detail
}  // namespace quenmar
