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
#include "machine_code/machine_code.h"
#include "functions/function_table.h"
#include "functions/functions_routines.h"
#include "functions/user_functions.h"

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

inline constexpr std::uint64_t kConstantBits[] = {
    kMagnitudeMask,
    ~kMagnitudeMask,
    kMagnitudeMask & ~kSignificandMask,
    std::bit_cast<std::uint64_t>(kSmallestThreshold),
    std::bit_cast<std::uint64_t>(kMidpointWindow),
    std::bit_cast<std::uint64_t>(kWideMidpointWindow),
    std::bit_cast<std::uint64_t>(__builtin_huge_val()),
    std::bit_cast<std::uint64_t>(-__builtin_huge_val()),
    std::bit_cast<std::uint64_t>(kTrigonometricLimit),
    std::bit_cast<std::uint64_t>(1 - 0x1p-53),
    1,
    ~kSignificandMask,
    (53ull << 52) + (1ull << 42),
    (1075ull << 52) + (1ull << 43),
    PowerThresholdBits(2),
    PowerThresholdBits(3),
    PowerThresholdBits(4),
    PowerThresholdBits(5),
    PowerThresholdBits(6),
    PowerThresholdBits(7),
    PowerThresholdBits(8),
};
// One value per constant, in the enum's order: a missing one would read as zero.
static_assert(std::size(kConstantBits) == kConstantCount);

// The predicates of vcmpsd that MAX and MIN choose by: a >= b and a < b, both false on a NaN
// (the ordered, signalling forms GE_OS and LT_OS).
inline constexpr int kGreaterOrEqual = 13;
inline constexpr int kLess = 1;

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
        : a(Assembler), block(Block), options(Options) {}

    // Emits the code; returns the label of the entry that resumes at the step in rdi.
    Label Generate();

private:
    x86::Assembler& a;
    const TStepBlock& block;
    TMachineCodeOptions options;
    // BEXTR (BMI1) is there: edi then holds the exponent field's place for it.
    const bool bitFields = __builtin_cpu_supports("bmi") != 0;
    const double* base = nullptr;
    // The variables usually live far from the steps' result cells (in the parser, while the
    // results are in the block): rsi addresses them, so that neither needs a 64-bit address.
    const double* secondBase = nullptr;
    Label constants, table;
    // The block's own cells that some step writes, by index from block.Cells.
    std::vector<bool> writtenCells;
    std::vector<Label> bodies, resumes, fallbacks;

    // The run being emitted: its first step, and each step's result register (-1 for a variable
    // or constant, whose value stays in its cell). Nothing of a run is stored until all its tests
    // have passed, so a failed run leaves the cells as they were and starts over in the careful
    // copy at its first step.
    std::size_t runStart = 0;
    std::vector<std::pair<std::size_t, int>> run;
    int runResults = 0;
    bool runTested = false;
    const double* previousInXmm0 = nullptr;
    // A sum of a run whose operands' exponents lie too far apart: out of line, the error test of
    // the careful copy decides whether the run goes on. Operands are run registers (below 16) or
    // cells, as they were when the sum was emitted.
    struct TSumStub {
        Label entry, back, careful;
        std::uintptr_t first, second;
        int result;
        bool subtract;
        // Another sum of the run took this test as its own: its error is not tested here, so a
        // failed exponent test leaves the run.
        bool shared = false;
    };
    std::vector<TSumStub> sumStubs;
    Label sumErrorTests[2];
    // The stubs of this run's sums, by index into sumStubs.
    std::vector<std::size_t> runSums;

    // The sums and differences of a run, or of consecutive runs, that one range test of their
    // leaves proves at once: each operand of a member is a leaf, a cell no earlier step of the
    // runs writes, or the result of an earlier member that no other member reads. Every member
    // then adds leaves, each rounded sum of them a multiple of the smallest leaf's last place
    // 2^(lo - 1075) (lo its exponent field) and below (n + 1) 2^(hi - 1022) in magnitude for n leaf
    // operands and hi the largest field. With hi - lo <= 11 - ceil(log2(n + 1)) the exact sum then
    // has at most 64 significant bits, and with hi at most 0x7F0 it cannot overflow, so both
    // roundings give its bits.
    struct TSumTree {
        std::size_t first = 0;
        std::vector<bool> member;
        std::vector<const double*> leaves;  // each cell once
        int leafOperands = 0, members = 0;

        bool Contains(std::size_t Index) const { return member[Index - first]; }
        int WidestRange() const { return 11 - std::bit_width(static_cast<unsigned>(leafOperands)); }
        // The test costs about six instructions a leaf, an exponent test about eight a sum.
        bool Worthwhile() const {
            return members >= 3 && 3 * leaves.size() + 3 < 4 * static_cast<std::size_t>(members) &&
                   WidestRange() >= 0;
        }
    };

    // What ExactPower leaves for its test: the error of its result and the threshold it must stay
    // below.
    struct TPowerTest {
        x86::Xmm error, threshold;
    };

    // The block's cells, its bases and the hand-back to the routines (machine_code_x86.cpp).
    bool Batched(std::size_t Index) const;
    bool ConstantCell(const double* Cell) const;
    std::size_t OwnCellIndex(const double* Cell) const;
    void MarkWrittenCells();
    bool ShortFactor(const TCalcStep& Step) const;
    static bool Near(const double* Cell, const double* Base);
    void ChooseSecondBase();
    void LoadBases();
    x86::Mem Cell(const double* Cell, const x86::Gp& Scratch);
    x86::Mem Packed(TConstant Which) { return x86::xmmword_ptr(constants, Which * 16); }
    x86::Mem Scalar(TConstant Which) { return x86::qword_ptr(constants, Which * 16); }
    void Load(std::size_t Index, const double* Operand, const x86::Xmm& Target,
              const x86::Gp& Scratch);
    void Store(std::size_t Index) { a.vmovsd(Cell(block.Steps[Index].Dest, x86::r11), x86::xmm0); }
    void FallBackIf(asmjit::x86::CondCode Condition, std::size_t Index);
    void HandBack(std::size_t Index);

    // Runs (machine_code_runs.cpp).
    std::size_t RunEnd(std::size_t First) const;
    std::size_t EmitRuns(std::size_t First);
    TSumTree FindSumTree(std::size_t First, std::size_t End) const;
    void RangeTest(const TSumTree& Tree, const Label& Failed);
    void EmitInRun(std::size_t Index, const TSumTree* Proven);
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
    Label RunCareful() const { return runStart == 0 ? bodies[0] : resumes[runStart]; }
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
