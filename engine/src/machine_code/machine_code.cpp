// Tiers, executable memory and the loop that runs a block's machine code. The generator itself is
// in machine_code_x86.cpp, built only where the assembler library was found.
#include "machine_code/machine_code.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "evaluate/evaluation_step.h"

namespace quenmar {

// The order matters: the address of the executable memory is read from the record, so that memory
// is returned before the record is deleted.
void TMachineCodeDelete::operator()(TMachineCode* Code) const noexcept {
    detail::ReleaseCode(reinterpret_cast<void*>(Code->Start));
    delete Code;
}

TMachineCodeUse DefaultMachineCodeUse() noexcept {
    // The environment is read once, at the first call, so later changes to the variable have no
    // effect. An unrecognised value counts as Tiered.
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

// Off drops the code and the countdown at once. The other uses generate nothing here: they only
// arm the countdown that InterpretStepBlock runs down.
void SetMachineCodeUse(const TStepBlock& Block, TMachineCodeUse Use) noexcept {
    if (Use == TMachineCodeUse::Off) {
        Block.SetCode(nullptr);
        Block.ReadsBeforeMachineCode = 0;
        return;
    }
    // A lone variable or number reads its cell: there is nothing to gain.
    const bool lone = Block.Count == 0 || (Block.Count == 1 && Block.Steps[0].Kind <= skConstant);
    if (Block.Code || lone || !detail::MachineCodeSupported()) return;
    Block.ReadsBeforeMachineCode =
        Use == TMachineCodeUse::Immediate ? 1 : detail::kMachineCodeThreshold;
}

bool RunsMachineCode(const TStepBlock& Block) noexcept { return Block.Code != nullptr; }

#if !defined(QUENMAR_HAS_MACHINE_CODE)
const char* MachineCodeAssembler() noexcept { return ""; }
#endif

namespace detail {

namespace {
std::atomic<bool> executableMemoryRefused{false};
}

void RefuseExecutableMemory(bool Refuse) noexcept { executableMemoryRefused = Refuse; }
bool ExecutableMemoryRefused() noexcept {
    return executableMemoryRefused.load(std::memory_order_relaxed);
}

void CompileMachineCode(const TStepBlock& Block, TMachineCodeOptions Options) noexcept {
    // Cleared before generating, so a block that gets no code is not tried again at each read.
    Block.ReadsBeforeMachineCode = 0;
    if (Block.Count == 0) return;
    Block.SetCode(GenerateMachineCode(Block, Options));
}

// The tier decision sits here, above the interpreter: a read counts down towards machine code and
// runs the evaluation form until then.
double InterpretStepBlock(const TBlockHead& Head) {
    const TStepBlock& Block = BlockOf(Head);
    // Testing for 0 first keeps a disarmed counter at 0. Armed with 1000, it lets 999 reads be
    // interpreted and the 1000th generates the code.
    if (Block.ReadsBeforeMachineCode != 0 && --Block.ReadsBeforeMachineCode == 0) {
        CompileMachineCode(Block);
        if (Block.Code) return EvaluateStepBlock(Block);
    }
    const TEvaluationStep* const end = Block.Program.get() + Block.Count;
    // Each routine returns the running value together with the next step to run. An empty block
    // starts at its end and gives 0.
    TEvaluationResult result{0, Block.Program.get()};
    while (result.Next != end) result = result.Next->Proc(*result.Next, result.Value);
    return result.Value;
}

// Next is the index of the step handed back. With 5 steps and Next 2, step 2 runs its routine and
// the code resumes at 3; a returned Next of 5 means finished.
double ContinueMachineCode(const TBlockHead& Head, std::uint64_t Next) {
    const TStepBlock& Block = BlockOf(Head);
    const TMachineEntry entry = Block.Code->Resume;
    TMachineResult result{Next, 0};
    while (result.Next != Block.Count) {
        TCalcStep& step = Block.Steps[result.Next];
        step.Proc(&step);
        // After the last step there is no code to re-enter, so the result comes from that step's
        // cell.
        if (++result.Next == Block.Count) return *step.Dest;
        result = entry(result.Next);
    }
    return result.Value;
}

#if !defined(QUENMAR_HAS_MACHINE_CODE)
// False stops SetMachineCodeUse before it arms a countdown, so blocks stay interpreted.
bool MachineCodeSupported() noexcept { return false; }
void ReleaseCode(void*) noexcept {}
std::size_t CodeBytesInUse() noexcept { return 0; }
TMachineCode* GenerateMachineCode(const TStepBlock&, TMachineCodeOptions) noexcept {
    return nullptr;
}
#endif

}  // namespace detail
}  // namespace quenmar
