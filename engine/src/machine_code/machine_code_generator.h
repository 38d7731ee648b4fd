#pragma once

// The generator of a block's x86-64 code, written with the asmjit assembler; how the code is laid
// out is told in machine_code_x86.cpp. Its parts: the block's cells and the layout
// (machine_code_x86.cpp), the runs (machine_code_runs.cpp), the careful copy's steps, tests and
// library calls (machine_code_steps.cpp) and the powers (machine_code_powers.cpp).
#include <asmjit/x86.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "evaluate/evaluation_operations.h"
#include "functions/function_table.h"
#include "functions/functions_routines.h"
#include "functions/user_functions.h"
#include "machine_code/machine_code.h"
#include "machine_code/machine_code_constants.h"

namespace quenmar::detail::codegen {

namespace x86 = asmjit::x86;
using asmjit::Label;

// The constants the code reads, 16 bytes apart so that the packed logic operations may read them.
enum TConstant : int {
    kAbsoluteMask,
    kSignMask,
    kExponentMask,
    kSmallest,
    kWindow,
    kWideWindow,
    kInfinity,
    kMinusInfinity,
    kTrigonometricBound,
    kBelowOne,
    kOneBit,
    kSignAndExponentMask,
    kProductThreshold,
    kRootThreshold,
    kPowerThreshold2,  // to kPowerThreshold2 + 6 for x^8
    kConstantCount = kPowerThreshold2 + 7
};

// Subtracted from the bits of a power of two 2^E, gives 2^(E-53) (1 - (N - 1) 2^-10 - 2^-12): half
// a last place of a double in binade E less the share ExactPower's test keeps for the routine's
// error.
constexpr std::uint64_t PowerThresholdBits(int N) {
    return (53ull << 52) + (static_cast<std::uint64_t>(N - 1) << 43) + (1ull << 41);
}
// The constant that holds the threshold of x^N, for N from 2 to 8.
constexpr TConstant PowerThreshold(int N) {
    return static_cast<TConstant>(kPowerThreshold2 + N - 2);
}

// The constants' bits, each entry beside the name it is read by: a missing or misplaced entry
// fails to compile instead of reading another constant's bits or zero.
struct TConstantEntry {
    TConstant Which;
    std::uint64_t Bits;
};
inline constexpr TConstantEntry kConstantTable[] = {
    {kAbsoluteMask, kMagnitudeMask},
    {kSignMask, ~kMagnitudeMask},
    {kExponentMask, kMagnitudeMask & ~kSignificandMask},
    {kSmallest, std::bit_cast<std::uint64_t>(kSmallestThreshold)},
    {kWindow, std::bit_cast<std::uint64_t>(kMidpointWindow)},
    {kWideWindow, std::bit_cast<std::uint64_t>(kWideMidpointWindow)},
    {kInfinity, std::bit_cast<std::uint64_t>(__builtin_huge_val())},
    {kMinusInfinity, std::bit_cast<std::uint64_t>(-__builtin_huge_val())},
    {kTrigonometricBound, std::bit_cast<std::uint64_t>(kTrigonometricLimit)},
    {kBelowOne, std::bit_cast<std::uint64_t>(1 - 0x1p-53)},
    {kOneBit, 1},
    {kSignAndExponentMask, ~kSignificandMask},
    {kProductThreshold, (53ull << 52) + (1ull << 42)},
    {kRootThreshold, (1075ull << 52) + (1ull << 43)},
    {PowerThreshold(2), PowerThresholdBits(2)},
    {PowerThreshold(3), PowerThresholdBits(3)},
    {PowerThreshold(4), PowerThresholdBits(4)},
    {PowerThreshold(5), PowerThresholdBits(5)},
    {PowerThreshold(6), PowerThresholdBits(6)},
    {PowerThreshold(7), PowerThresholdBits(7)},
    {PowerThreshold(8), PowerThresholdBits(8)},
};
constexpr bool EveryConstantInPlace() {
    for (std::size_t i = 0; i < std::size(kConstantTable); ++i)
        if (kConstantTable[i].Which != static_cast<int>(i)) return false;
    return true;
}
static_assert(std::size(kConstantTable) == kConstantCount,
              "kConstantTable needs one entry per TConstant");
static_assert(EveryConstantInPlace(), "kConstantTable lists the constants in the enum's order");

// The predicates of VCMPSD the code compares with; all are false when either side is a NaN.
// The quiet one raises no invalid flag for a quiet NaN.
inline constexpr auto kLessQuiet = static_cast<std::uint8_t>(x86::VCmpImm::kLT_OQ);
inline constexpr auto kLess = static_cast<std::uint8_t>(x86::VCmpImm::kLT_OS);
inline constexpr auto kGreaterOrEqual = static_cast<std::uint8_t>(x86::VCmpImm::kGE_OS);

// The predicate under which MAX or MIN takes its first operand (as their routines choose).
inline std::uint8_t TakesFirst(const TCalcStep& Step) {
    return Step.Function == fnMax ? kGreaterOrEqual : kLess;
}

// A run of steps has at most this many results, each kept in its own register until the run's
// tests have all passed (xmm5 to xmm14).
inline constexpr int kRunRegisters = 10;

// The narrowest exponent range a tree of sums within one run allows: each of its results adds at
// most two leaf operands. Runs that share a range test keep at least this range.
inline constexpr int kWidestRangeOfARun = 11 - std::bit_width(2u * kRunRegisters);

// Integral powers up to this exponent have code of their own: from 2 on in SSE registers with an
// exactness test (ExactPower), the others on the x87 unit, where with a finite double base no
// intermediate can leave the extended range, so the only fault is in the final store.
inline constexpr double kLargestInlineExponent = 8;

// The exponent of a power step that ExactPower computes, or 0 for one that runs on the x87 unit.
int ExactPowerExponent(const TCalcStep& Step);

struct TLibraryCall;

class TGenerator {
public:
    TGenerator(x86::Assembler& Assembler, const TStepBlock& Block, TMachineCodeOptions Options)
        : FAsm(Assembler),
          FBlock(Block),
          FSteps(FoldConstantSteps(Block, FFolded)),
          FOptions(Options) {}

    // Emits the code; returns the label of the entry that resumes at the step in rdi.
    Label Generate();
    // The entry of the row loop (TMachineRows), once Generate has emitted it.
    Label RowsEntry() const { return FRowsEntry; }
    // Whether the row loop reads four rows at once, and the variables whose lanes it reads.
    bool FourRows() const { return FFourRows; }
    std::vector<double*> FourRowVariables() const { return FFourRowVariables; }

private:
    x86::Assembler& FAsm;
    const TStepBlock& FBlock;
    // The folded steps, and where the code holds each one's value (read in place of its cell).
    std::vector<TFoldedStep> FFolded;
    std::vector<Label> FFoldedValues;
    // The steps the code performs, the constant ones folded: read in place of FBlock.Steps.
    const std::vector<TCalcStep> FSteps;
    TMachineCodeOptions FOptions;
    // BEXTR (BMI1) is there: edi then holds the exponent field's place for it.
    const bool FBitFields = __builtin_cpu_supports("bmi") != 0;
    const double* FBase = nullptr;
    // The variables usually live far from the steps' result cells (in the parser, while the
    // results are in the block): rsi addresses them, so that neither needs a 64-bit address.
    const double* FSecondBase = nullptr;
    Label FConstants, FTable, FStart, FRowsEntry;
    // The block's own cells that some step writes, by index from FBlock.Cells.
    std::vector<bool> FWrittenCells;
    std::vector<Label> FBodies, FResumes, FFallbacks;

    // The run being emitted: its first step, and each step's result register (-1 for a variable
    // or constant, whose value stays in its cell). Nothing of a run is stored until all its tests
    // have passed, so a failed run leaves the cells as they were and starts over in the careful
    // copy at its first step.
    std::size_t FRunStart = 0;
    std::vector<std::pair<std::size_t, int>> FRun;
    int FRunResults = 0;
    bool FRunTested = false;
    const double* FPreviousInXmm0 = nullptr;
    // A sum of a run whose operands' exponents lie too far apart: out of line, the error test of
    // the careful copy decides whether the run goes on. Operands are run registers (below 16) or
    // cells, as they were when the sum was emitted.
    struct TSumStub {
        Label Entry, Back, Careful;
        std::uintptr_t First, Second;
        int Result;
        bool Subtract;
        // Another sum of the run took this test as its own: its error is not tested here, so a
        // failed exponent test leaves the run.
        bool Shared = false;
    };
    std::vector<TSumStub> FSumStubs;
    Label FSumErrorTests[2];
    // The stubs of this run's sums, by index into FSumStubs.
    std::vector<std::size_t> FRunSums;

    // The sums and differences of a run, or of consecutive runs, that one range test of their
    // leaves proves at once: each operand of a member is a leaf, a cell no earlier step of the
    // runs writes, or the result of an earlier member that no other member reads. Every member
    // then adds leaves, each rounded sum of them a multiple of the smallest leaf's last place
    // 2^(lo - 1075) (lo its exponent field) and below (n + 1) 2^(hi - 1022) in magnitude for n leaf
    // operands and hi the largest field. With hi - lo <= 11 - ceil(log2(n + 1)) the exact sum then
    // has at most 64 significant bits, and with hi at most 0x7F0 it cannot overflow, so both
    // roundings give its bits.
    struct TSumTree {
        std::size_t First = 0;
        std::vector<bool> Member;
        std::vector<const double*> Leaves;  // each cell once
        int LeafOperands = 0, Members = 0;

        bool Contains(std::size_t Index) const { return Member[Index - First]; }
        int WidestRange() const { return 11 - std::bit_width(static_cast<unsigned>(LeafOperands)); }
        // The test costs about six instructions a leaf, an exponent test about eight a sum.
        bool Worthwhile() const {
            return Members >= 3 && 3 * Leaves.size() + 3 < 4 * static_cast<std::size_t>(Members) &&
                   WidestRange() >= 0;
        }
    };

    // What ExactPower leaves for its test: the error of its result and the threshold it must stay
    // below.
    struct TPowerTest {
        x86::Xmm Error, Threshold;
    };

    // The row loop around the first entry, and its path for four rows at once in the lanes of
    // AVX2 registers (machine_code_rows.cpp).
    void EmitRowLoop();
    bool CanReadFourRows();
    void EmitFourRows(const Label& Careful);
    void FourRowOperand(std::size_t Index, const double* Cell, const x86::Ymm& Target);
    void FourRowSumTest(bool Subtract);
    void FourRowErrorBelow(const x86::Ymm& Error, const x86::Ymm& Threshold);
    x86::Ymm Broadcast(TConstant Which);
    bool FFourRows = false;
    std::vector<double*> FFourRowVariables;
    Label FFourRowConstants;

    // The block's cells, its bases and the hand-back to the routines (machine_code_x86.cpp).
    bool Batched(std::size_t Index) const;
    bool ConstantCell(const double* Cell) const;
    std::size_t OwnCellIndex(const double* Cell) const;
    void MarkWrittenCells();
    bool ShortFactor(const TCalcStep& Step) const;
    static bool Near(const double* Cell, const double* Base);
    void ChooseSecondBase();
    void LoadBases();
    // A cell to read: a folded step's value where the code holds it, else the cell itself.
    x86::Mem Cell(const double* Cell, const x86::Gp& Scratch);
    // A step's result cell, to write.
    x86::Mem ResultCell(const double* Cell, const x86::Gp& Scratch);
    int FoldedIndex(const double* Cell) const;
    void StoreFolded(std::size_t Index);
    x86::Mem Packed(TConstant Which) { return x86::xmmword_ptr(FConstants, Which * 16); }
    x86::Mem Scalar(TConstant Which) { return x86::qword_ptr(FConstants, Which * 16); }
    void Load(std::size_t Index, const double* Operand, const x86::Xmm& Target,
              const x86::Gp& Scratch);
    void Store(std::size_t Index) {
        FAsm.vmovsd(ResultCell(FSteps[Index].Dest, x86::r11), x86::xmm0);
    }
    void FallBackIf(asmjit::x86::CondCode Condition, std::size_t Index);
    void HandBack(std::size_t Index);

    // Runs (machine_code_runs.cpp).
    std::size_t RunEnd(std::size_t First) const;
    std::size_t EmitRuns(std::size_t First);
    TSumTree FindSumTree(std::size_t First, std::size_t End) const;
    void RangeTest(const TSumTree& Tree, const Label& Failed);
    void EmitInRun(std::size_t Index, const TSumTree* Proven);
    void SumInRun(const TCalcStep& Step, const x86::Xmm& Result, bool Tested);
    void ShortProductInRun(const TCalcStep& Step, const x86::Xmm& Result);
    void ProductInRun(const TCalcStep& Step, const x86::Xmm& Result);
    void QuotientInRun(const TCalcStep& Step, const x86::Xmm& Result);
    void RootInRun(const TCalcStep& Step, const x86::Xmm& Result);
    void MinMaxInRun(const TCalcStep& Step, const x86::Xmm& Result);
    void PowerInRun(const TCalcStep& Step, const x86::Xmm& Result);
    void FlushRun();
    int RunRegisterOf(const double* Cell) const;
    bool WaitsInCell(const double* Cell) const;
    void EmitReadingCell(asmjit::InstId Instruction, const x86::Xmm& Result, const TCalcStep& Step,
                         bool Commutative);
    x86::Xmm Operand(const double* Cell, const x86::Xmm& Scratch, const x86::Gp& ScratchGp);
    x86::Mem ExtendedOperand(const double* Cell);
    void MaskBelow(const x86::Xmm& Value, const asmjit::Operand& Bound);
    void ErrorBelowMask(const x86::Xmm& Error, const x86::Xmm& Threshold);
    void BelowMask(const x86::Xmm& Error, const x86::Xmm& Threshold);
    void FiniteCheck(const x86::Mem& Value);
    // Where a failed test of the current run goes: its first step in the careful copy.
    Label RunCareful() const { return FRunStart == 0 ? FBodies[0] : FResumes[FRunStart]; }
    void LeaveRunIf(x86::CondCode Condition);
    void OperandExponent(const double* Cell, const x86::Gp& Target, const x86::Gp& ScratchGp);
    void CellExponent(const double* Cell, const x86::Gp& Target, const x86::Gp& ScratchGp);
    void RegisterExponent(const x86::Xmm& Source, const x86::Gp& Target);
    void CompareExponents(const Label& TooLarge);
    void SumCheck(const TCalcStep& Step, int Result);
    void EmitSumStub(const TSumStub& Stub);
    void CallSumErrorTest(bool Subtract);
    void EmitSumErrorTests();

    // The careful copy: a step at a time, each tested on its own (machine_code_steps.cpp).
    void EmitStep(std::size_t Index);
    bool EmitFunction1(std::size_t Index);
    void EmitBinary(std::size_t Index);
    void SumError(const x86::Xmm& A, const x86::Xmm& B, const x86::Xmm& Sum, bool Subtract);
    void SumTest(std::size_t Index, bool Subtract);
    void ErrorBelowTest(std::size_t Index);
    void ProductTest(std::size_t Index, const x86::Xmm& Second);
    void QuotientThreshold(const x86::Xmm& Quotient, const x86::Xmm& Divisor);
    void RootThreshold(const x86::Xmm& Root);
    void QuotientTest(std::size_t Index);
    void RootTest(std::size_t Index);
    void FiniteTest(std::size_t Index);
    void RoundAndStore(std::size_t Index);
    void CallLibrary(const void* Function);
    void EmitLibraryCall(std::size_t Index, const TLibraryCall& Call);
    void EmitRealPower(std::size_t Index);
    // A call of a pure function a parser added, straight to its callable; a result that is not
    // finite goes to the step's routine, which calls it again under the fault policy.
    bool EmitPureCall(std::size_t Index);

    // Powers (machine_code_powers.cpp).
    void ExtendedPower(const x86::Mem& Base, int N);
    TPowerTest ExactPower(const x86::Xmm& X, int N, const x86::Xmm& Result,
                          std::initializer_list<x86::Xmm> Pool);
    void EmitExactPower(std::size_t Index, int N);
    void EmitExtendedPower(std::size_t Index, int N);
};

}  // namespace quenmar::detail::codegen
