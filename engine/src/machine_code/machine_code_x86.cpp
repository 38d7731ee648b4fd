// x86-64 code for a block, written with the asmjit assembler. Each operator step does its double
// operation in SSE registers and then the same exactness test as its evaluation routine (the
// fused multiply-add forms of exact_double.h); a product with a short literal factor is exact at
// 64 bits and only tested for a finite result. Integral powers from 2 to 8 are carried as
// double-double pairs with a test of their own (ExactPower); the other small integral powers use
// the x87 unit at 64-bit precision, which is their own routine's arithmetic, with one store. The
// functions without a fault on the arguments they take call the same library functions as their
// evaluation routines. Everything else, and every failed test, returns to EvaluateStepBlock with
// the step's index; the code is re-entered at the next step through a jump table.
//
// The code comes in two copies. The first entry runs the steps in runs: the steps of a run keep
// their results in registers, and only when all their tests have passed are the results stored.
// The tests of sums and x87 powers run on the integer unit, which the arithmetic leaves idle, each
// with a branch that is almost never taken; products, quotients, roots and the SSE powers keep
// theirs as masks, checked by one branch at the run's end. Where the sums of a run form a tree
// over few leaves, one test of the leaves' exponent range at the run's end stands for all their
// tests, and the run comes a second time, with each sum's own test, for when it fails; the runs
// that follow it may join its tree, its test and its second copy. A run whose test fails starts
// over at its first step in the careful copy, where each step is tested on its own and leaves for
// its routine when its test fails, and where the code is re-entered after a routine.
//
// Register use: in the careful copy xmm0 holds the previous step's result on entry to every step;
// in a run xmm5 to xmm14 hold its results and xmm15 its tests. r8 and rsi are the bases from which
// the cells are addressed, r9 to r11 the addresses of cells too far from both, edi the exponent
// field's place for BEXTR. A step's result cell is written only when its test has passed, as the
// routines do.
//
// This file lays the code out and places it in executable memory; the generator's other parts are
// named in machine_code_generator.h.
#include <asmjit/x86.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <new>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "machine_code/machine_code_generator.h"

namespace quenmar::detail::codegen {

// Emits the code; returns the label of the entry that resumes at the step in rdi.
Label TGenerator::Generate() {
    FBase = FSteps[0].Dest;
    ChooseSecondBase();
    MarkWrittenCells();
    FConstants = FAsm.newLabel();
    FTable = FAsm.newLabel();
    for (std::size_t i = 0; i < FFolded.size(); ++i) FFoldedValues.push_back(FAsm.newLabel());
    for (std::size_t i = 0; i < FBlock.Count; ++i) {
        FBodies.push_back(FAsm.newLabel());
        FResumes.push_back(FAsm.newLabel());
        FFallbacks.push_back(FAsm.newLabel());
    }
    const Label dispatch = FAsm.newLabel();
    FStart = FAsm.newLabel();
    FAsm.bind(FStart);
    LoadBases();
    // The first entry runs the steps in runs, each run's tests checked at once.
    for (std::size_t i = 0; i < FBlock.Count;) {
        if (!Batched(i)) {
            EmitStep(i++);
            continue;
        }
        i = EmitRuns(i);
    }
    FAsm.mov(x86::eax, static_cast<std::uint32_t>(FBlock.Count));
    FAsm.ret();

    // The careful copy: each step tested on its own, where a failed run starts over and
    // where the code is re-entered after a step's own routine.
    for (std::size_t i = 0; i < FBlock.Count; ++i) {
        FAsm.bind(FBodies[i]);
        EmitStep(i);
    }
    FAsm.mov(x86::eax, static_cast<std::uint32_t>(FBlock.Count));
    FAsm.ret();

    FAsm.bind(dispatch);
    FAsm.lea(x86::rax, x86::ptr(FTable));
    FAsm.mov(x86::rax, x86::ptr(x86::rax, x86::rdi, 3));
    LoadBases();
    FAsm.jmp(x86::rax);
    for (std::size_t i = 0; i < FBlock.Count; ++i) {
        FAsm.bind(FFallbacks[i]);
        FAsm.mov(x86::eax, static_cast<std::uint32_t>(i));
        FAsm.ret();
    }
    // Re-entry after a step ran its own routine: its result is in its cell.
    for (std::size_t i = 1; i < FBlock.Count; ++i) {
        FAsm.bind(FResumes[i]);
        FAsm.vmovsd(x86::xmm0, Cell(FSteps[i - 1].Dest, x86::r9));
        FAsm.jmp(FBodies[i]);
    }
    for (const TSumStub& stub : FSumStubs) EmitSumStub(stub);
    EmitSumErrorTests();
    EmitRowLoop();

    FAsm.align(asmjit::AlignMode::kData, 16);
    FAsm.bind(FConstants);
    for (const TConstantEntry& constant : kConstantTable) {
        FAsm.embedUInt64(constant.Bits);
        FAsm.embedUInt64(constant.Bits);
    }
    FAsm.bind(FTable);
    for (std::size_t i = 0; i < FBlock.Count; ++i) FAsm.embedLabel(i ? FResumes[i] : FBodies[0]);
    for (std::size_t i = 0; i < FFolded.size(); ++i) {
        FAsm.bind(FFoldedValues[i]);
        FAsm.embedUInt64(FFolded[i].Bits);
    }
    return dispatch;
}

// Whether step Index has code inside a run: the operator steps, the powers on the x87 unit
// and the functions without a call.
bool TGenerator::Batched(std::size_t Index) const {
    const TCalcStep& step = FSteps[Index];
    switch (step.Kind) {
        case skVariable:
        case skConstant:
        case skNegate:
        case skAdd:
        case skSubtract:
        case skMultiply:
        case skSquare:
        case skDivide:
        case skCube:
        case skFourthPower:
            return true;
        case skIntPower: {
            const double n = *step.Arg2;
            return n == std::trunc(n) && std::fabs(n) <= kLargestInlineExponent;
        }
        case skFunction1:
            return step.Function == fnSqrt || step.Function == fnAbs;
        case skFunction2:
            return step.Function == fnMax || step.Function == fnMin;
        default:
            return false;
    }
}

// Whether Cell is a number literal's: one of the block's own cells that no step writes. Its
// value is then fixed for the life of the code.
bool TGenerator::ConstantCell(const double* Cell) const {
    const std::size_t index = OwnCellIndex(Cell);
    return index < FWrittenCells.size() && !FWrittenCells[index];
}

// The index of one of the block's own cells from FBlock.Cells, or CellRoom for any other cell.
std::size_t TGenerator::OwnCellIndex(const double* Cell) const {
    const double* cells = FBlock.Cells.get();
    if (!cells || Cell < cells || Cell >= cells + FBlock.CellRoom) return FBlock.CellRoom;
    return static_cast<std::size_t>(Cell - cells);
}

// Marks the block's own cells that a step writes, once, so that asking for a literal's cell
// costs no scan of the steps.
void TGenerator::MarkWrittenCells() {
    if (!FBlock.Cells) return;
    FWrittenCells.assign(FBlock.CellRoom, false);
    for (std::size_t i = 0; i < FBlock.Count; ++i) {
        const std::size_t index = OwnCellIndex(FSteps[i].Dest);
        if (FSteps[i].Kind > skConstant && index < FBlock.CellRoom)
            FWrittenCells[index] = true;
    }
}

// A product with a literal factor of at most 11 significant bits (2, 0.375, 1.5, 10) has at
// most 64 bits, so the routine's extended product is exact and rounds to double once, as the
// double product does, subnormal results included: only a result that is not finite needs
// the routine, which decides its fault.
bool TGenerator::ShortFactor(const TCalcStep& Step) const {
    for (const double* cell : {Step.Arg1, Step.Arg2}) {
        if (!ConstantCell(cell)) continue;
        const int folded = FoldedIndex(cell);
        const std::uint64_t bits =
            folded >= 0 ? FFolded[folded].Bits : std::bit_cast<std::uint64_t>(*cell);
        if (std::isfinite(std::bit_cast<double>(bits)) && (bits & ((1ull << 42) - 1)) == 0)
            return true;
    }
    return false;
}

bool TGenerator::Near(const double* Cell, const double* Base) {
    const std::int64_t offset =
        reinterpret_cast<std::intptr_t>(Cell) - reinterpret_cast<std::intptr_t>(Base);
    return Base && offset >= INT32_MIN && offset <= INT32_MAX;
}

// The first cell of the block out of r8's reach, if any.
void TGenerator::ChooseSecondBase() {
    for (std::size_t i = 0; i < FBlock.Count && !FSecondBase; ++i) {
        const TCalcStep& step = FSteps[i];
        for (const double* cell : {step.Dest, step.Arg1, step.Arg2})
            if (cell && !Near(cell, FBase)) {
                FSecondBase = cell;
                break;
            }
    }
}

// r8 and rsi: at every entry, and again after a library call.
void TGenerator::LoadBases() {
    FAsm.mov(x86::r8, reinterpret_cast<std::uint64_t>(FBase));
    if (FSecondBase) FAsm.mov(x86::rsi, reinterpret_cast<std::uint64_t>(FSecondBase));
    if (FBitFields) FAsm.mov(x86::edi, 52 | (11 << 8));
}

// A cell's operand: relative to r8 or rsi when near enough, else through Scratch.
x86::Mem TGenerator::ResultCell(const double* Cell, const x86::Gp& Scratch) {
    for (const auto& [from, reg] : {std::pair{FBase, x86::r8}, std::pair{FSecondBase, x86::rsi}})
        if (Near(Cell, from))
            return x86::qword_ptr(reg,
                                  static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Cell) -
                                                            reinterpret_cast<std::intptr_t>(from)));
    FAsm.mov(Scratch, reinterpret_cast<std::uint64_t>(Cell));
    return x86::qword_ptr(Scratch);
}

x86::Mem TGenerator::Cell(const double* Cell, const x86::Gp& Scratch) {
    const int folded = FoldedIndex(Cell);
    if (folded >= 0) return x86::qword_ptr(FFoldedValues[folded]);
    return ResultCell(Cell, Scratch);
}

// The folded step whose cell Cell is, by index into FFolded, or -1.
int TGenerator::FoldedIndex(const double* Cell) const {
    for (std::size_t i = 0; i < FFolded.size(); ++i)
        if (FFolded[i].Cell == Cell) return static_cast<int>(i);
    return -1;
}

// A folded step's store of its value, which every read makes as the routine would; nothing for
// any other step.
void TGenerator::StoreFolded(std::size_t Index) {
    const int folded = FoldedIndex(FSteps[Index].Dest);
    if (folded < 0 || FBlock.Steps[Index].Kind <= skConstant) return;
    FAsm.mov(x86::rax, x86::qword_ptr(FFoldedValues[folded]));
    FAsm.mov(ResultCell(FSteps[Index].Dest, x86::r11), x86::rax);
}

// The operand in Target: copied from xmm0 when it is the previous step's result, which xmm0
// holds on entry to every step.
void TGenerator::Load(std::size_t Index, const double* Operand, const x86::Xmm& Target,
                      const x86::Gp& Scratch) {
    const bool inXmm0 = Index > 0 && Operand == FSteps[Index - 1].Dest;
    if (!inXmm0)
        FAsm.vmovsd(Target, Cell(Operand, Scratch));
    else if (Target != x86::xmm0)
        FAsm.vmovapd(Target, x86::xmm0);
}

// Leaves for the step's own routine when the condition holds (always when tests are to fail).
void TGenerator::FallBackIf(asmjit::x86::CondCode Condition, std::size_t Index) {
    if (FOptions.FailTests)
        FAsm.jmp(FFallbacks[Index]);
    else
        FAsm.j(Condition, FFallbacks[Index]);
}

void TGenerator::HandBack(std::size_t Index) {
    FAsm.mov(x86::eax, static_cast<std::uint32_t>(Index));
    FAsm.ret();
}

}  // namespace quenmar::detail::codegen

namespace quenmar {

const char* MachineCodeAssembler() noexcept {
    static const auto name = [] {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "asmjit %u.%u.%u",
                      unsigned{ASMJIT_LIBRARY_VERSION >> 16},
                      unsigned{(ASMJIT_LIBRARY_VERSION >> 8) & 0xFF},
                      unsigned{ASMJIT_LIBRARY_VERSION & 0xFF});
        return text;
    }();
    return name.data();
}

}  // namespace quenmar

namespace quenmar::detail {
namespace {

struct TErrorFlag : asmjit::ErrorHandler {
    bool Failed = false;
    void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { Failed = true; }
};

}  // namespace

bool MachineCodeSupported() noexcept {
    static const bool supported = [] {
        __builtin_cpu_init();
        return HasFusedMultiplyAdd() && __builtin_cpu_supports("avx") != 0;
    }();
    return supported;
}

namespace {

// One allocator for the process, never destroyed, so that a list released during exit still finds
// it. Its blocks are mapped twice, a writable view and an executable one.
asmjit::JitAllocator& SharedAllocator() {
    static asmjit::JitAllocator* const allocator = [] {
        asmjit::JitAllocator::CreateParams params;
        params.options = asmjit::JitAllocatorOptions::kUseDualMapping;
        return new asmjit::JitAllocator(&params);
    }();
    return *allocator;
}

std::mutex allocatorMutex;

}  // namespace

bool AllocateCode(std::size_t Size, void*& Executable, void*& Writable) noexcept {
    if (ExecutableMemoryRefused()) return false;
    try {
        const std::lock_guard<std::mutex> lock(allocatorMutex);
        return SharedAllocator().alloc(&Executable, &Writable, Size) == asmjit::kErrorOk;
    } catch (...) {
        return false;
    }
}

void ReleaseCode(void* Executable) noexcept {
    if (!Executable) return;
    try {
        const std::lock_guard<std::mutex> lock(allocatorMutex);
        SharedAllocator().release(Executable);
    } catch (...) {
        // A mutex that cannot be locked leaves the memory to the process's end.
    }
}

std::size_t CodeBytesInUse() noexcept {
    const std::lock_guard<std::mutex> lock(allocatorMutex);
    return SharedAllocator().statistics().usedSize();
}

TMachineCode* GenerateMachineCode(const TStepBlock& Block, TMachineCodeOptions Options) noexcept {
    if (!MachineCodeSupported() || Block.Count == 0) return nullptr;
    try {
        asmjit::CodeHolder code;
        if (code.init(asmjit::Environment::host()) != asmjit::kErrorOk) return nullptr;
        TErrorFlag errors;
        code.setErrorHandler(&errors);
        asmjit::x86::Assembler assembler(&code);
        codegen::TGenerator generator(assembler, Block, Options);
        const asmjit::Label resume = generator.Generate();
        if (errors.Failed || code.flatten() != asmjit::kErrorOk ||
            code.resolveUnresolvedLinks() != asmjit::kErrorOk)
            return nullptr;
        const std::size_t size = code.codeSize();
        void *executable = nullptr, *writable = nullptr;
        if (!AllocateCode(size, executable, writable)) return nullptr;
        if (code.relocateToBase(reinterpret_cast<std::uintptr_t>(executable)) != asmjit::kErrorOk ||
            code.codeSize() > size ||
            code.copyFlattenedData(writable, size, asmjit::CopySectionFlags::kPadSectionBuffer) !=
                asmjit::kErrorOk) {
            ReleaseCode(executable);
            return nullptr;
        }
#ifdef VALGRIND_DISCARD_TRANSLATIONS
        // Memory of released code is used again, and written through the other view: a
        // simulator that keeps translations of code must drop those of the old code.
        VALGRIND_DISCARD_TRANSLATIONS(executable, size);
#endif
        const auto entry = [&](const asmjit::Label& Label) {
            return static_cast<char*>(executable) + code.labelOffsetFromBase(Label);
        };
        std::vector<double*> variables = generator.FourRowVariables();
        auto* result = new (std::nothrow)
            TMachineCode{reinterpret_cast<TMachineStart>(executable),
                         reinterpret_cast<TMachineEntry>(entry(resume)),
                         reinterpret_cast<TMachineRows>(entry(generator.RowsEntry())),
                         std::move(variables), generator.FourRows()};
        if (!result) ReleaseCode(executable);
        return result;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace quenmar::detail
