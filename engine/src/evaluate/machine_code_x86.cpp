// x86-64 code for a block, written with the asmjit assembler. Each operator step does its double
// operation in SSE registers and then the same exactness test as its evaluation routine (the
// fused multiply-add forms of exact_double.h); a product with a short literal factor is exact at
// 64 bits and only tested for a finite result. Integral powers from 2 to 8 are carried as
// double-double pairs with a test of their own (ExactPower); the other small integral powers use
// the x87 unit at 64-bit precision, which is their own routine's arithmetic, with one store. The
// functions without a fault on the arguments they take call the same library functions as their
// evaluation routines. Everything else, and every failed test, returns to RunMachineCode with the
// step's index; the code is re-entered at the next step through a jump table.
//
// The code comes in two copies. The first entry runs the steps in runs: the steps of a run keep
// their results in registers, and only when all their tests have passed are the results stored.
// The tests of sums and x87 powers run on the integer unit, which the arithmetic leaves idle, each
// with a branch that is almost never taken; products, quotients, roots and the SSE powers keep
// theirs as masks, checked by one branch at the run's end. Where the sums of a run form a tree
// over few leaves, one test of the leaves' exponent range at the run's end stands for all their
// tests, and the run comes a second time, with each sum's own test, for when it fails. A run
// whose test fails starts over at its first step in the careful copy, where each step is tested on
// its own and leaves for its routine when its test fails, and where the code is re-entered after a
// routine.
//
// Register use: in the careful copy xmm0 holds the previous step's result on entry to every step;
// in a run xmm5 to xmm14 hold its results and xmm15 its tests. r8 and rsi are the bases from which
// the cells are addressed, r9 to r11 the addresses of cells too far from both, edi the exponent
// field's place for BEXTR. A step's result cell is written only when its test has passed, as the
// routines do.
#include <asmjit/x86.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "evaluate/evaluation_operations.h"
#include "evaluate/machine_code.h"
#include "functions/functions_routines.h"

namespace quenmar::detail {
namespace {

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
    kTrigonometricBound,
    kBelowOne,
    kOneBit,
    kSignAndExponentMask,
    kProductThreshold,
    kPowerThreshold2,  // to kPowerThreshold2 + 6 for x^8
    kConstantCount = kPowerThreshold2 + 7
};

// Subtracted from the bits of a power of two 2^E, gives 2^(E-53) (1 - (N - 1) 2^-10 - 2^-12): half
// a last place of a double in binade E less the share ExactPower's test keeps for the routine's
// error.
constexpr std::uint64_t PowerThresholdBits(int N) {
    return (53ull << 52) + (static_cast<std::uint64_t>(N - 1) << 43) + (1ull << 41);
}

constexpr std::uint64_t kConstantBits[kConstantCount] = {
    kMagnitudeMask,
    ~kMagnitudeMask,
    kMagnitudeMask & ~kSignificandMask,
    std::bit_cast<std::uint64_t>(kSmallestThreshold),
    std::bit_cast<std::uint64_t>(kMidpointWindow),
    std::bit_cast<std::uint64_t>(kWideMidpointWindow),
    std::bit_cast<std::uint64_t>(__builtin_huge_val()),
    std::bit_cast<std::uint64_t>(kTrigonometricLimit),
    std::bit_cast<std::uint64_t>(1 - 0x1p-53),
    1,
    ~kSignificandMask,
    (53ull << 52) + (1ull << 42),
    PowerThresholdBits(2),
    PowerThresholdBits(3),
    PowerThresholdBits(4),
    PowerThresholdBits(5),
    PowerThresholdBits(6),
    PowerThresholdBits(7),
    PowerThresholdBits(8),
};

// A run of steps has at most this many results, each kept in its own register until the run's
// tests have all passed (xmm5 to xmm14).
constexpr int kRunRegisters = 10;

// The library functions the code calls, and when their own routines take the library's value as
// it is (the tests of the evaluation routines): the argument below 2^63 in magnitude for the
// trigonometric ones, positive for the logarithms, any for the arc tangent; the exponential tests
// its result.
enum class TGuard { None, Trigonometric, Positive, Exponential };
struct TLibraryCall {
    TStepProc Proc;
    double (*Function)(double);
    TGuard Guard;
};

// The library's own entry points, so that a call goes straight to them.
using TUnary = double (*)(double);
const TUnary Sin = std::sin, Cos = std::cos, Tan = std::tan, ArcTan = std::atan, Exp = std::exp,
             Ln = std::log, Log10 = std::log10, Log2 = std::log2;
using TBinary = double (*)(double, double);
const TBinary Pow = std::pow;

const TLibraryCall kLibraryCalls[] = {
    {StepSin, Sin, TGuard::Trigonometric}, {StepCos, Cos, TGuard::Trigonometric},
    {StepTan, Tan, TGuard::Trigonometric}, {StepArcTan, ArcTan, TGuard::None},
    {StepExp, Exp, TGuard::Exponential},   {StepLn, Ln, TGuard::Positive},
    {StepLog10, Log10, TGuard::Positive},  {StepLog2, Log2, TGuard::Positive},
};

// Integral powers up to this exponent have code of their own: from 2 on in SSE registers with an
// exactness test (ExactPower), the others on the x87 unit, where with a finite double base no
// intermediate can leave the extended range, so the only fault is in the final store.
constexpr double kLargestInlineExponent = 8;

// The exponent of a power step that ExactPower computes, or 0 for one that runs on the x87 unit.
int ExactPowerExponent(const TCalcStep& Step) {
    switch (Step.Kind) {
        case skCube:
            return 3;
        case skFourthPower:
            return 4;
        case skIntPower: {
            const double n = *Step.Arg2;
            return n == std::trunc(n) && n >= 2 && n <= kLargestInlineExponent ? static_cast<int>(n)
                                                                               : 0;
        }
        default:
            return 0;
    }
}

struct TErrorFlag : asmjit::ErrorHandler {
    bool Failed = false;
    void handleError(asmjit::Error, const char*, asmjit::BaseEmitter*) override { Failed = true; }
};

class TGenerator {
public:
    TGenerator(x86::Assembler& Assembler, const TStepBlock& Block, TMachineCodeOptions Options)
        : a(Assembler), block(Block), options(Options) {}

    // Emits the code; returns the label of the entry that resumes at the step in rdi.
    Label Generate() {
        base = block.Steps[0].Dest;
        ChooseSecondBase();
        constants = a.newLabel();
        table = a.newLabel();
        for (std::size_t i = 0; i < block.Count; ++i) {
            bodies.push_back(a.newLabel());
            resumes.push_back(a.newLabel());
            fallbacks.push_back(a.newLabel());
        }
        const Label dispatch = a.newLabel();
        LoadBases();
        // The first entry runs the steps in runs, each run's tests checked at once.
        for (std::size_t i = 0; i < block.Count;) {
            if (!Batched(i)) {
                EmitStep(i++);
                continue;
            }
            const std::size_t end = RunEnd(i);
            EmitRun(i, end);
            i = end;
        }
        a.mov(x86::eax, static_cast<std::uint32_t>(block.Count));
        a.ret();

        // The careful copy: each step tested on its own, where a failed run starts over and
        // where the code is re-entered after a step's own routine.
        for (std::size_t i = 0; i < block.Count; ++i) {
            a.bind(bodies[i]);
            EmitStep(i);
        }
        a.mov(x86::eax, static_cast<std::uint32_t>(block.Count));
        a.ret();

        a.bind(dispatch);
        a.lea(x86::rax, x86::ptr(table));
        a.mov(x86::rax, x86::ptr(x86::rax, x86::rdi, 3));
        LoadBases();
        a.jmp(x86::rax);
        for (std::size_t i = 0; i < block.Count; ++i) {
            a.bind(fallbacks[i]);
            a.mov(x86::eax, static_cast<std::uint32_t>(i));
            a.ret();
        }
        // Re-entry after a step ran its own routine: its result is in its cell.
        for (std::size_t i = 1; i < block.Count; ++i) {
            a.bind(resumes[i]);
            a.vmovsd(x86::xmm0, Cell(block.Steps[i - 1].Dest, x86::r9));
            a.jmp(bodies[i]);
        }
        for (const TSumStub& stub : sumStubs) EmitSumStub(stub);
        EmitSumErrorTests();

        a.align(asmjit::AlignMode::kData, 16);
        a.bind(constants);
        for (std::uint64_t bits : kConstantBits) {
            a.embedUInt64(bits);
            a.embedUInt64(bits);
        }
        a.bind(table);
        for (std::size_t i = 0; i < block.Count; ++i) a.embedLabel(i ? resumes[i] : bodies[0]);
        return dispatch;
    }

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

    // Whether step Index has code inside a run: the operator steps, the powers on the x87 unit
    // and the functions without a call.
    bool Batched(std::size_t Index) const {
        const TCalcStep& step = block.Steps[Index];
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
                return step.Proc == StepSqrt || step.Proc == StepAbs;
            case skFunction2:
                return step.Proc == StepMax || step.Proc == StepMin;
            default:
                return false;
        }
    }

    // Whether Cell is a number literal's: one of the block's own cells that no step writes. Its
    // value is then fixed for the life of the code.
    bool ConstantCell(const double* Cell) const {
        const double* cells = block.Cells.get();
        if (!cells || Cell < cells || Cell >= cells + block.CellRoom) return false;
        for (std::size_t i = 0; i < block.Count; ++i)
            if (block.Steps[i].Dest == Cell && block.Steps[i].Kind > skConstant) return false;
        return true;
    }

    // A product with a literal factor of at most 11 significant bits (2, 0.375, 1.5, 10) has at
    // most 64 bits, so the routine's extended product is exact and rounds to double once, as the
    // double product does, subnormal results included: only a result that is not finite needs
    // the routine, which decides its fault.
    bool ShortFactor(const TCalcStep& Step) const {
        for (const double* cell : {Step.Arg1, Step.Arg2}) {
            if (!ConstantCell(cell)) continue;
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(*cell);
            if (std::isfinite(*cell) && (bits & ((1ull << 42) - 1)) == 0) return true;
        }
        return false;
    }

    // The register of a result of the current run, or nullptr-like -1.
    int RunRegisterOf(const double* Cell) const {
        for (auto it = run.rbegin(); it != run.rend(); ++it)
            if (it->second >= 0 && block.Steps[it->first].Dest == Cell) return it->second;
        return -1;
    }

    // The operand as a register: a result of this run, or its cell loaded into Scratch.
    x86::Xmm Operand(const double* Cell, const x86::Xmm& Scratch, const x86::Gp& ScratchGp) {
        const int held = RunRegisterOf(Cell);
        if (held >= 0) return x86::xmm(held);
        if (Cell == previousInXmm0) {
            a.vmovapd(Scratch, x86::xmm0);
            return Scratch;
        }
        a.vmovsd(Scratch, this->Cell(Cell, ScratchGp));
        return Scratch;
    }

    // The operand as memory for the x87 unit: its cell, or the red zone for a result of this run.
    x86::Mem ExtendedOperand(const double* Cell) {
        const int held = RunRegisterOf(Cell);
        if (held < 0) return this->Cell(Cell, x86::r9);
        a.vmovsd(x86::qword_ptr(x86::rsp, -16), x86::xmm(held));
        return x86::qword_ptr(x86::rsp, -16);
    }

    // The run's test results are and-ed in the low lane of xmm15: all ones when every test passed.
    void Accumulate(const x86::Xmm& Mask) {
        if (runTested)
            a.vandpd(x86::xmm15, x86::xmm15, Mask);
        else
            a.vmovapd(x86::xmm15, Mask);
        runTested = true;
    }

    // ErrorBelow as a mask in Error: |Error| + kSmallestThreshold < Threshold, false for a NaN.
    void ErrorBelowMask(const x86::Xmm& Error, const x86::Xmm& Threshold) {
        a.vandpd(Error, Error, Packed(kAbsoluteMask));
        a.vaddsd(Error, Error, Scalar(kSmallest));
        a.vcmpsd(Error, Error, Threshold, 0x11);  // less than, ordered, quiet
        Accumulate(Error);
    }

    // |Error| < Threshold as a mask, false for a NaN: for thresholds that turn negative where
    // they could not be trusted.
    void BelowMask(const x86::Xmm& Error, const x86::Xmm& Threshold) {
        a.vandpd(Error, Error, Packed(kAbsoluteMask));
        a.vcmpsd(Error, Error, Threshold, 0x11);  // less than, ordered, quiet
        Accumulate(Error);
    }

    // A finite double in memory, tested on its bits: doubled, below the doubled infinity.
    void FiniteCheck(const x86::Mem& Value) {
        a.mov(x86::rax, Value);
        a.add(x86::rax, x86::rax);
        a.mov(x86::rdx, 0xFFE0'0000'0000'0000ull);
        a.cmp(x86::rax, x86::rdx);
        LeaveRunIf(x86::CondCode::kAE);
    }

    // Where a failed test of the current run goes: its first step in the careful copy.
    Label RunCareful() const { return runStart == 0 ? bodies[0] : resumes[runStart]; }

    // Leaves the run for the careful copy when the condition holds (always when tests are to
    // fail). Nothing of the run has been stored yet, so the careful copy starts it afresh.
    void LeaveRunIf(x86::CondCode Condition) {
        if (options.FailTests)
            a.jmp(RunCareful());
        else
            a.j(Condition, RunCareful());
    }

    // The bits of an operand in a general register: a result of this run, or its cell.
    void OperandBits(const double* Cell, const x86::Gp& Target, const x86::Gp& ScratchGp) {
        const int held = RunRegisterOf(Cell);
        if (held >= 0)
            a.vmovq(Target, x86::xmm(held));
        else
            a.mov(Target, this->Cell(Cell, ScratchGp));
    }

    // The exponent field of an operand in a general register: one bit-field extraction (with
    // edi holding its field, bits 52 to 62) where the processor has it, else two shifts.
    void OperandExponent(const double* Cell, const x86::Gp& Target, const x86::Gp& ScratchGp) {
        const int held = RunRegisterOf(Cell);
        if (!bitFields) {
            OperandBits(Cell, Target, ScratchGp);
            a.shl(Target, 1);
            a.shr(Target, 53);
        } else if (held >= 0) {
            a.vmovq(Target, x86::xmm(held));
            a.bextr(Target, Target, x86::rdi);
        } else {
            a.bextr(Target, this->Cell(Cell, ScratchGp), x86::rdi);
        }
    }

    // The first test of SumIsExact on the integer unit, which the operator steps leave idle:
    // the exponent fields within 10 of each other and the first at most 0x7F0. A sum passed this
    // way has at most 64 significant bits and cannot overflow, so both roundings give its bits;
    // any other sum goes to its stub for the error test. Two steps of one run over the same
    // operands in the same order (x - y and x + y) share the exponent test.
    void SumCheck(const TCalcStep& Step, int Result) {
        const auto key = [this](const double* Cell) {
            const int held = RunRegisterOf(Cell);
            return held >= 0 ? static_cast<std::uintptr_t>(held)
                             : reinterpret_cast<std::uintptr_t>(Cell);
        };
        const std::uintptr_t first = key(Step.Arg1), second = key(Step.Arg2);
        for (std::size_t index : runSums) {
            TSumStub& tested = sumStubs[index];
            if (tested.first != first || tested.second != second) continue;
            tested.shared = true;
            return;
        }
        if (options.FailTests) {
            a.jmp(RunCareful());
            return;
        }
        TSumStub stub{a.newLabel(), a.newLabel(), RunCareful(),           first,
                      second,       Result,       Step.Kind == skSubtract};
        // A literal's exponent field is known now: the other one within 10 of it, which keeps
        // both at most 0x7F0 when the literal's is at most 0x7E6.
        const double* literal = ConstantCell(Step.Arg2)   ? Step.Arg2
                                : ConstantCell(Step.Arg1) ? Step.Arg1
                                                          : nullptr;
        const int field =
            literal ? static_cast<int>(std::bit_cast<std::uint64_t>(*literal) >> 52 & 0x7FF) : 0;
        if (literal && field <= 0x7E6) {
            OperandExponent(literal == Step.Arg2 ? Step.Arg1 : Step.Arg2, x86::rax, x86::r9);
            a.sub(x86::eax, field - 10);
            a.cmp(x86::eax, 20);
            a.ja(stub.entry);
        } else {
            OperandExponent(Step.Arg1, x86::rax, x86::r9);
            OperandExponent(Step.Arg2, x86::rcx, x86::r10);
            a.cmp(x86::eax, 0x7F0);
            a.ja(stub.entry);
            a.lea(x86::edx, x86::ptr(x86::rax, 10));
            a.sub(x86::edx, x86::ecx);
            a.cmp(x86::edx, 20);
            a.ja(stub.entry);
        }
        a.bind(stub.back);
        runSums.push_back(sumStubs.size());
        sumStubs.push_back(stub);
    }

    void EmitSumStub(const TSumStub& Stub) {
        a.bind(Stub.entry);
        if (Stub.shared) {
            a.jmp(Stub.careful);
            return;
        }
        for (const auto& [key, target] :
             {std::pair{Stub.first, x86::xmm1}, std::pair{Stub.second, x86::xmm2}}) {
            if (key < 16)
                a.vmovapd(target, x86::xmm(static_cast<std::uint32_t>(key)));
            else
                a.vmovsd(target, Cell(reinterpret_cast<const double*>(key), x86::r9));
        }
        a.vmovapd(x86::xmm0, x86::xmm(Stub.result));
        Label& test = sumErrorTests[Stub.subtract];
        if (!test.isValid()) test = a.newLabel();
        a.call(test);
        a.jbe(Stub.careful);
        a.jmp(Stub.back);
    }

    // The error tests the stubs call, one for sums and one for differences: the operands in xmm1
    // and xmm2, the sum in xmm0; below or equal in the flags means the sum's bits are not proven.
    void EmitSumErrorTests() {
        for (bool subtract : {false, true}) {
            if (!sumErrorTests[subtract].isValid()) continue;
            a.bind(sumErrorTests[subtract]);
            SumError(x86::xmm1, x86::xmm2, x86::xmm0, subtract);
            a.vucomisd(x86::xmm4, x86::xmm3);
            a.ret();
        }
    }

    // The end of the run that begins at step First: the first step without code in a run, or
    // the one that would need a result register more than there are.
    std::size_t RunEnd(std::size_t First) const {
        int results = 0;
        std::size_t end = First;
        for (; end < block.Count && Batched(end); ++end)
            if (block.Steps[end].Kind > skConstant && results++ == kRunRegisters) break;
        return end;
    }

    // The run of steps First to End. Where its sums form a tree worth one range test of their
    // leaves, the run comes twice: without those sums' own tests after a passed range test, and
    // as it is otherwise.
    void EmitRun(std::size_t First, std::size_t End) {
        const TSumTree tree = FindSumTree(First, End);
        if (!tree.Worthwhile()) {
            for (std::size_t i = First; i < End; ++i) EmitInRun(i, nullptr);
            FlushRun();
            return;
        }
        const Label eachSum = a.newLabel(), done = a.newLabel();
        for (std::size_t i = First; i < End; ++i) EmitInRun(i, &tree);
        RangeTest(tree, eachSum);
        FlushRun();
        a.jmp(done);
        // The run afresh, with xmm0 again the result of the step before it.
        a.bind(eachSum);
        if (First > 0) a.vmovsd(x86::xmm0, Cell(block.Steps[First - 1].Dest, x86::r9));
        for (std::size_t i = First; i < End; ++i) EmitInRun(i, nullptr);
        FlushRun();
        a.bind(done);
    }

    // The sums and differences of a run that one range test of their leaves proves at once: each
    // operand of a member is a leaf, a cell no earlier step of the run writes, or the result of
    // an earlier member that no other member reads. Every member then adds leaves, each rounded
    // sum of them a multiple of the smallest leaf's last place 2^(lo - 1075) (lo its exponent
    // field) and below (n + 1) 2^(hi - 1022) in magnitude for n leaf operands and hi the largest
    // field. With hi - lo <= 11 - ceil(log2(n + 1)) the exact sum then has at most 64 significant
    // bits, and with hi at most 0x7F0 it cannot overflow, so both roundings give its bits.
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

    TSumTree FindSumTree(std::size_t First, std::size_t End) const {
        TSumTree tree;
        tree.first = First;
        tree.member.assign(End - First, false);
        std::vector<bool> read(End - First, false);
        // The latest step of the run before Before that writes Cell, or End for none.
        const auto writer = [&](const double* Cell, std::size_t Before) {
            for (std::size_t i = Before; i-- > First;)
                if (block.Steps[i].Kind > skConstant && block.Steps[i].Dest == Cell) return i;
            return End;
        };
        for (std::size_t i = First; i < End; ++i) {
            const TCalcStep& step = block.Steps[i];
            if (step.Kind != skAdd && step.Kind != skSubtract) continue;
            const std::size_t first = writer(step.Arg1, i), second = writer(step.Arg2, i);
            const auto usable = [&](std::size_t Writer) {
                return Writer == End || (tree.member[Writer - First] && !read[Writer - First]);
            };
            if (!usable(first) || !usable(second) || (first == second && first != End)) continue;
            tree.member[i - First] = true;
            ++tree.members;
            for (const auto& [cell, from] : {std::pair{step.Arg1, first}, {step.Arg2, second}}) {
                if (from != End) {
                    read[from - First] = true;
                    continue;
                }
                ++tree.leafOperands;
                if (std::find(tree.leaves.begin(), tree.leaves.end(), cell) == tree.leaves.end())
                    tree.leaves.push_back(cell);
            }
        }
        return tree;
    }

    // The tree's range test on the integer unit, on the leaves' cells, which the run has not
    // written yet: the largest exponent field of the leaves in eax, at most 0x7F0, which an
    // infinity's or a NaN's exceeds, and the smallest in ecx, at most the tree's widest range
    // below it. Goes to Failed unless both hold. It comes after the run's steps, so that they go
    // first when the leaves arrive.
    void RangeTest(const TSumTree& Tree, const Label& Failed) {
        if (options.FailTests) {
            a.jmp(Failed);
            return;
        }
        for (std::size_t i = 0; i < Tree.leaves.size(); ++i) {
            const x86::Gp field = i == 0 ? x86::rax : x86::r10;
            if (bitFields) {
                a.bextr(field, Cell(Tree.leaves[i], x86::r9), x86::rdi);
            } else {
                a.mov(field, Cell(Tree.leaves[i], x86::r9));
                a.shl(field, 1);
                a.shr(field, 53);
            }
            if (i == 0) {
                a.mov(x86::ecx, x86::eax);
                continue;
            }
            a.cmp(x86::r10d, x86::eax);
            a.cmova(x86::eax, x86::r10d);
            a.cmp(x86::r10d, x86::ecx);
            a.cmovb(x86::ecx, x86::r10d);
        }
        a.cmp(x86::eax, 0x7F0);
        a.ja(Failed);
        a.sub(x86::eax, x86::ecx);
        a.cmp(x86::eax, Tree.WidestRange());
        a.ja(Failed);
    }

    void EmitInRun(std::size_t Index, const TSumTree* Proven) {
        const TCalcStep& step = block.Steps[Index];
        if (run.empty()) runStart = Index;
        if (step.Kind <= skConstant) {
            run.emplace_back(Index, -1);
            return;
        }
        // Until the run's first computing step, xmm0 still holds the result of the step before the
        // run, fresh from a library call or the previous run: read there, it need not wait for
        // its store.
        previousInXmm0 = runResults == 0 && runStart > 0 ? block.Steps[runStart - 1].Dest : nullptr;
        const x86::Xmm r = x86::xmm(5 + runResults);
        switch (step.Kind) {
            case skNegate:
                a.vxorpd(r, Operand(step.Arg1, x86::xmm1, x86::r9), Packed(kSignMask));
                break;
            case skAdd:
            case skSubtract: {
                const x86::Xmm first = Operand(step.Arg1, x86::xmm1, x86::r9);
                // A second operand in its cell is read by the sum itself: its test reads the
                // cell again where it needs it.
                const bool inCell = RunRegisterOf(step.Arg2) < 0 && step.Arg2 != previousInXmm0;
                const asmjit::Operand second = inCell ? asmjit::Operand(Cell(step.Arg2, x86::r10))
                                                      : Operand(step.Arg2, x86::xmm2, x86::r10);
                a.emit(step.Kind == skAdd ? x86::Inst::kIdVaddsd : x86::Inst::kIdVsubsd, r, first,
                       second);
                if (!Proven || !Proven->Contains(Index)) SumCheck(step, 5 + runResults);
                break;
            }
            case skMultiply:
            case skSquare: {
                const x86::Xmm first = Operand(step.Arg1, x86::xmm1, x86::r9);
                const x86::Xmm second =
                    step.Kind == skSquare ? first : Operand(step.Arg2, x86::xmm2, x86::r10);
                a.vmulsd(r, first, second);
                if (ShortFactor(step)) {
                    a.vandpd(x86::xmm0, r, Packed(kAbsoluteMask));
                    a.vcmpsd(x86::xmm0, x86::xmm0, Scalar(kInfinity), 0x11);  // less, ordered
                    Accumulate(x86::xmm0);
                    break;
                }
                // The exact error, in an operand's scratch register where there is one.
                x86::Xmm error = x86::xmm0;
                if (first.id() == 1) {
                    a.vfmsub213sd(x86::xmm1, second, r);
                    error = x86::xmm1;
                } else if (second.id() == 2) {
                    a.vfmsub213sd(x86::xmm2, first, r);
                    error = x86::xmm2;
                } else {
                    a.vmovapd(x86::xmm0, r);
                    a.vfmsub231sd(x86::xmm0, first, second);
                }
                // FusedProductIsExact's window, 2^-53 (1 - 2^-11) of r's binade, on the integer
                // side; below 2^-969 it turns negative and fails, where the floor of ErrorBelow
                // would.
                a.vandpd(x86::xmm3, r, Packed(kExponentMask));
                a.vpsubq(x86::xmm3, x86::xmm3, Packed(kProductThreshold));
                BelowMask(error, x86::xmm3);
                break;
            }
            case skDivide: {
                const x86::Xmm first = Operand(step.Arg1, x86::xmm1, x86::r9);
                const x86::Xmm second = Operand(step.Arg2, x86::xmm2, x86::r10);
                a.vdivsd(r, first, second);
                // The remainder, in the dividend's scratch register where it has one.
                x86::Xmm remainder = x86::xmm0;
                if (first.id() == 1)
                    remainder = x86::xmm1;
                else
                    a.vmovapd(x86::xmm0, first);
                a.vfnmadd231sd(remainder, r, second);
                a.vandpd(x86::xmm3, r, Packed(kExponentMask));
                a.vmulsd(x86::xmm3, x86::xmm3, Scalar(kWideWindow));
                a.vandpd(x86::xmm4, second, Packed(kAbsoluteMask));
                a.vmulsd(x86::xmm3, x86::xmm4, x86::xmm3);
                ErrorBelowMask(remainder, x86::xmm3);
                break;
            }
            case skFunction1: {
                const x86::Xmm first = Operand(step.Arg1, x86::xmm1, x86::r9);
                if (step.Proc == StepAbs) {
                    a.vandpd(r, first, Packed(kAbsoluteMask));
                    break;
                }
                a.vsqrtsd(r, first, first);
                a.vmovapd(x86::xmm0, first);
                a.vfnmadd231sd(x86::xmm0, r, r);
                a.vandpd(x86::xmm3, r, Packed(kExponentMask));
                a.vmulsd(x86::xmm3, x86::xmm3, Scalar(kWideWindow));
                a.vaddsd(x86::xmm4, r, r);
                a.vmulsd(x86::xmm3, x86::xmm4, x86::xmm3);
                ErrorBelowMask(x86::xmm0, x86::xmm3);
                break;
            }
            case skFunction2: {
                const x86::Xmm first = Operand(step.Arg1, x86::xmm1, x86::r9);
                const x86::Xmm second = Operand(step.Arg2, x86::xmm2, x86::r10);
                a.vcmpsd(x86::xmm3, first, second, step.Proc == StepMax ? 13 : 1);
                a.vblendvpd(r, second, first, x86::xmm3);
                break;
            }
            case skCube:
            case skFourthPower:
            case skIntPower: {
                if (const int exact = ExactPowerExponent(step)) {
                    const TPowerTest test =
                        ExactPower(Operand(step.Arg1, x86::xmm1, x86::r9), exact, r,
                                   {x86::xmm0, x86::xmm2, x86::xmm3, x86::xmm4});
                    BelowMask(test.error, test.threshold);
                    break;
                }
                // Cubes and fourth powers are exact powers: what is left is an integral literal
                // exponent from -8 to 1.
                ExtendedPower(ExtendedOperand(step.Arg1), static_cast<int>(*step.Arg2));
                a.fstp(x86::qword_ptr(x86::rsp, -8));
                a.vmovsd(r, x86::qword_ptr(x86::rsp, -8));
                FiniteCheck(x86::qword_ptr(x86::rsp, -8));
                break;
            }
            default:
                break;
        }
        run.emplace_back(Index, 5 + runResults);
        ++runResults;
    }

    // Ends the run: one test of all its steps, then its results stored and the last in xmm0.
    void FlushRun() {
        if (run.empty()) return;
        if (runTested) {
            const Label careful = RunCareful();
            if (options.FailTests) {
                a.jmp(careful);
            } else {
                a.vmovq(x86::rax, x86::xmm15);
                a.test(x86::rax, x86::rax);
                a.jz(careful);
            }
        }
        for (const auto& [index, reg] : run)
            if (reg >= 0) a.vmovsd(Cell(block.Steps[index].Dest, x86::r11), x86::xmm(reg));
        const auto& [last, lastReg] = run.back();
        if (lastReg >= 0)
            a.vmovapd(x86::xmm0, x86::xmm(lastReg));
        else
            a.vmovsd(x86::xmm0, Cell(block.Steps[last].Dest, x86::r11));
        run.clear();
        runSums.clear();
        runResults = 0;
        runTested = false;
    }

    static bool Near(const double* Cell, const double* Base) {
        const std::int64_t offset =
            reinterpret_cast<std::intptr_t>(Cell) - reinterpret_cast<std::intptr_t>(Base);
        return Base && offset >= INT32_MIN && offset <= INT32_MAX;
    }

    // The first cell of the block out of r8's reach, if any.
    void ChooseSecondBase() {
        for (std::size_t i = 0; i < block.Count && !secondBase; ++i) {
            const TCalcStep& step = block.Steps[i];
            for (const double* cell : {step.Dest, step.Arg1, step.Arg2})
                if (cell && !Near(cell, base)) {
                    secondBase = cell;
                    break;
                }
        }
    }

    // r8 and rsi: at every entry, and again after a library call.
    void LoadBases() {
        a.mov(x86::r8, reinterpret_cast<std::uint64_t>(base));
        if (secondBase) a.mov(x86::rsi, reinterpret_cast<std::uint64_t>(secondBase));
        if (bitFields) a.mov(x86::edi, 52 | (11 << 8));
    }

    // A cell's operand: relative to r8 or rsi when near enough, else through Scratch.
    x86::Mem Cell(const double* Cell, const x86::Gp& Scratch) {
        for (const auto& [from, reg] : {std::pair{base, x86::r8}, std::pair{secondBase, x86::rsi}})
            if (Near(Cell, from))
                return x86::qword_ptr(
                    reg, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Cell) -
                                                   reinterpret_cast<std::intptr_t>(from)));
        a.mov(Scratch, reinterpret_cast<std::uint64_t>(Cell));
        return x86::qword_ptr(Scratch);
    }

    x86::Mem Packed(TConstant Which) { return x86::xmmword_ptr(constants, Which * 16); }
    x86::Mem Scalar(TConstant Which) { return x86::qword_ptr(constants, Which * 16); }

    // The operand in Target: copied from xmm0 when it is the previous step's result.
    void Load(std::size_t Index, const double* Operand, const x86::Xmm& Target,
              const x86::Gp& Scratch) {
        if (Index > 0 && Operand == block.Steps[Index - 1].Dest)
            a.vmovapd(Target, x86::xmm0);
        else
            a.vmovsd(Target, Cell(Operand, Scratch));
    }

    void Store(std::size_t Index) { a.vmovsd(Cell(block.Steps[Index].Dest, x86::r11), x86::xmm0); }

    // Leaves for the step's own routine when the condition holds (always when tests are to fail).
    void FallBackIf(asmjit::x86::CondCode Condition, std::size_t Index) {
        if (options.FailTests)
            a.jmp(fallbacks[Index]);
        else
            a.j(Condition, fallbacks[Index]);
    }

    void HandBack(std::size_t Index) {
        a.mov(x86::eax, static_cast<std::uint32_t>(Index));
        a.ret();
    }

    // SumIsExact's second test in xmm3 (the exact error of the sum by Knuth's two-sum) and xmm4
    // (half the gap to the neighbouring double, less its 2^-11 window; a quarter below a power of
    // two, where Sum (1 - 2^-53) falls into the binade beneath). The tie itself, which the routine
    // passes, and a gap too small to trust fail; an infinity or a NaN makes the error a NaN.
    void SumError(const x86::Xmm& A, const x86::Xmm& B, const x86::Xmm& Sum, bool Subtract) {
        a.vsubsd(x86::xmm3, Sum, A);          // the part of b in the sum
        a.vsubsd(x86::xmm4, Sum, x86::xmm3);  // the part of a
        a.vsubsd(x86::xmm4, A, x86::xmm4);    // a's error
        if (Subtract) {
            a.vaddsd(x86::xmm3, B, x86::xmm3);  // minus the error of -b
            a.vsubsd(x86::xmm3, x86::xmm4, x86::xmm3);
        } else {
            a.vsubsd(x86::xmm3, B, x86::xmm3);  // b's error
            a.vaddsd(x86::xmm3, x86::xmm4, x86::xmm3);
        }
        a.vmulsd(x86::xmm4, Sum, Scalar(kBelowOne));
        a.vandpd(x86::xmm4, x86::xmm4, Packed(kExponentMask));
        a.vmulsd(x86::xmm4, x86::xmm4, Scalar(kWindow));
        a.vandpd(x86::xmm3, x86::xmm3, Packed(kAbsoluteMask));
        a.vaddsd(x86::xmm3, x86::xmm3, Scalar(kSmallest));
    }

    // SumIsExact on xmm1, xmm2 and the sum in xmm0: exponents within 10 of each other and the
    // first below 0x7F1, or else the error test of SumError.
    void SumTest(std::size_t Index, bool Subtract) {
        if (options.FailTests) {
            a.jmp(fallbacks[Index]);
            return;
        }
        const Label second = a.newLabel(), done = a.newLabel();
        a.vmovq(x86::rax, x86::xmm1);
        a.vmovq(x86::rcx, x86::xmm2);
        a.shl(x86::rax, 1);
        a.shr(x86::rax, 53);
        a.shl(x86::rcx, 1);
        a.shr(x86::rcx, 53);
        a.cmp(x86::eax, 0x7F0);
        a.ja(second);
        a.lea(x86::rdx, x86::ptr(x86::rax, 10));
        a.sub(x86::rdx, x86::rcx);
        a.cmp(x86::rdx, 20);
        a.jbe(done);
        a.bind(second);
        SumError(x86::xmm1, x86::xmm2, x86::xmm0, Subtract);
        a.vucomisd(x86::xmm4, x86::xmm3);
        a.jbe(fallbacks[Index]);
        a.bind(done);
    }

    // ErrorBelow(xmm1, xmm3): |error| + kSmallestThreshold < threshold, false for a NaN.
    void ErrorBelowTest(std::size_t Index) {
        a.vandpd(x86::xmm1, x86::xmm1, Packed(kAbsoluteMask));
        a.vaddsd(x86::xmm1, x86::xmm1, Scalar(kSmallest));
        a.vucomisd(x86::xmm3, x86::xmm1);
        FallBackIf(x86::CondCode::kBE, Index);
    }

    // FusedProductIsExact(xmm1, Second, xmm0).
    void ProductTest(std::size_t Index, const x86::Xmm& Second) {
        a.vfmsub213sd(x86::xmm1, Second, x86::xmm0);
        a.vandpd(x86::xmm3, x86::xmm0, Packed(kExponentMask));
        a.vmulsd(x86::xmm3, x86::xmm3, Scalar(kWindow));
        ErrorBelowTest(Index);
    }

    // FusedQuotientIsExact(xmm1, xmm2, xmm0).
    void QuotientTest(std::size_t Index) {
        a.vfnmadd231sd(x86::xmm1, x86::xmm0, x86::xmm2);
        a.vandpd(x86::xmm3, x86::xmm0, Packed(kExponentMask));
        a.vmulsd(x86::xmm3, x86::xmm3, Scalar(kWideWindow));
        a.vandpd(x86::xmm4, x86::xmm2, Packed(kAbsoluteMask));
        a.vmulsd(x86::xmm3, x86::xmm4, x86::xmm3);
        ErrorBelowTest(Index);
    }

    // FusedRootIsExact(xmm1, xmm0).
    void RootTest(std::size_t Index) {
        a.vfnmadd231sd(x86::xmm1, x86::xmm0, x86::xmm0);
        a.vandpd(x86::xmm3, x86::xmm0, Packed(kExponentMask));
        a.vmulsd(x86::xmm3, x86::xmm3, Scalar(kWideWindow));
        a.vaddsd(x86::xmm4, x86::xmm0, x86::xmm0);
        a.vmulsd(x86::xmm3, x86::xmm4, x86::xmm3);
        ErrorBelowTest(Index);
    }

    // xmm0 finite; an infinity or a NaN goes to the step's own routine, which decides the fault.
    void FiniteTest(std::size_t Index) {
        a.vandpd(x86::xmm1, x86::xmm0, Packed(kAbsoluteMask));
        a.vucomisd(x86::xmm1, Scalar(kInfinity));
        FallBackIf(x86::CondCode::kE, Index);
    }

    void EmitBinary(std::size_t Index) {
        const TCalcStep& step = block.Steps[Index];
        Load(Index, step.Arg1, x86::xmm1, x86::r9);
        Load(Index, step.Arg2, x86::xmm2, x86::r10);
    }

    // x87: the base on the stack, then r = b^n by the repeated squaring of IntegerPower (r = p
    // at the first set bit is exact), 1 / r for a negative n; the result is left in st0.
    void ExtendedPower(const x86::Mem& Base, int N) {
        if (N == 0) {
            a.fld1();
            return;
        }
        a.fld(Base);  // st0 = p
        unsigned m = N < 0 ? -N : N;
        bool haveResult = false;  // then st0 = r, st1 = p
        for (;;) {
            const bool bit = m & 1u;
            m >>= 1;
            if (bit) {
                if (haveResult) {
                    a.fmul(x86::st0, x86::st1);
                } else {
                    a.fld(x86::st0);
                    haveResult = true;
                }
            }
            if (m == 0) break;
            if (haveResult) {
                a.fxch(x86::st1);
                a.fmul(x86::st0, x86::st0);
                a.fxch(x86::st1);
            } else {
                a.fmul(x86::st0, x86::st0);
            }
        }
        a.fstp(x86::st1);
        if (N < 0) {
            a.fld1();
            a.fdivrp(x86::st1);
        }
    }

    // x^N for 2 <= N <= 8 in SSE registers, with what its test needs. The powers of the binary
    // method are carried as pairs h + l, l the error of h that the fused multiply-add gives (and
    // the error terms of the pair before), and the last product rounds h h' + c once: Result is
    // x^N correctly rounded unless x^N lies within about 2^-100 of its size from a midpoint. The
    // routine's products at 64 bits stay within (N - 1) 2^-64 |x^N| of x^N, so when Error (x^N -
    // Result but for terms near 2^-100 of it) keeps away from the midpoints beside Result by more
    // than that, the routine rounds to Result too. Threshold is the distance to the nearer
    // midpoint, half the last place or a quarter below a power of two, less a share of it that
    // covers the routine's error, (N - 1) 2^-10 of it (x^N below 2^(E+1) when Result is in binade
    // E, and no more than 2^E when Result is 2^E), and the neglected terms, 2^-12 of it. X is
    // only read; Pool holds four scratch registers.
    struct TPowerTest {
        x86::Xmm error, threshold;
    };
    TPowerTest ExactPower(const x86::Xmm& X, int N, const x86::Xmm& Result,
                          std::initializer_list<x86::Xmm> Pool) {
        std::vector<x86::Xmm> free(Pool);
        const auto take = [&free] {
            const x86::Xmm reg = free.back();
            free.pop_back();
            return reg;
        };
        x86::Xmm h = X, l;
        bool hasLow = false;
        const int top = 31 - __builtin_clz(static_cast<unsigned>(N));
        // The binary method from the top: square, and multiply by x where the bit is set.
        std::vector<bool> squares;
        for (int bit = top - 1; bit >= 0; --bit) {
            squares.push_back(true);
            if ((N >> bit) & 1) squares.push_back(false);
        }
        // Where a square of a pair comes just before the last product by x (x^5, x^7), its cross
        // term goes apart as 2 h l x, from h times 2 x (2 x in Result, which is free until the
        // end), and the square's own error L joins it only in the last correction, c = L x + 2 h l
        // x. No product then waits for another one's error: one product less on the way to the
        // result.
        x86::Xmm squareError;
        bool squareApart = false;
        for (std::size_t i = 0; i + 1 < squares.size(); ++i) {
            const x86::Xmm other = squares[i] ? h : X;
            const x86::Xmm high = take(), low = take();
            a.vmulsd(high, h, other);
            a.vmovapd(low, high);
            a.vfmsub231sd(low, h, other);  // the exact error of h times other
            if (hasLow && squares[i] && i + 2 == squares.size() && !squares.back()) {
                a.vaddsd(Result, X, X);
                a.vmulsd(h, h, Result);
                a.vmulsd(l, l, h);  // 2 h l x
                free.push_back(h);
                h = high;
                squareError = low;
                squareApart = true;
                continue;
            }
            if (hasLow) {
                if (squares[i]) {
                    // (h + l)^2 less l^2; h is doubled rather than l, as it is ready first.
                    a.vaddsd(h, h, h);
                    a.vfmadd231sd(low, h, l);
                } else {
                    a.vfmadd231sd(low, l, X);
                }
                free.push_back(l);
            }
            if (h != X) free.push_back(h);
            h = high;
            l = low;
            hasLow = true;
        }
        const x86::Xmm other = squares.back() ? h : X;
        x86::Xmm error = h;
        if (hasLow) {
            // c = the cross terms, added inside the last rounding and to the error.
            if (squares.back()) {
                a.vaddsd(Result, h, h);  // 2 h l, with h doubled in a register free until the end
                a.vmulsd(l, l, Result);
            } else if (squareApart) {
                a.vfmadd231sd(l, squareError, X);
                free.push_back(squareError);
            } else {
                a.vmulsd(l, l, X);
            }
            a.vmovapd(Result, l);
            a.vfmadd231sd(Result, h, other);
            a.vfmsub213sd(h, other, Result);  // h is not read again
            a.vaddsd(error, h, l);
        } else {
            error = take();
            a.vmulsd(Result, h, other);
            a.vmovapd(error, Result);
            a.vfmsub231sd(error, h, other);
        }
        // The threshold on the integer side: the binade of the double below |Result|, 2^-53 of
        // it, less the routine's share. A zero Result keeps the sign of its predecessor's bits and
        // gives a negative threshold, as the smallest normal ones do; so does a subnormal one.
        const x86::Xmm threshold = hasLow ? l : take();
        a.vandpd(threshold, Result, Packed(kAbsoluteMask));
        a.vpsubq(threshold, threshold, Packed(kOneBit));
        a.vpand(threshold, threshold, Packed(kSignAndExponentMask));
        a.vpsubq(threshold, threshold, Packed(static_cast<TConstant>(kPowerThreshold2 + N - 2)));
        return {error, threshold};
    }

    // ExactPower for step Index in the careful copy: to its routine unless the test passes.
    void EmitExactPower(std::size_t Index, int N) {
        Load(Index, block.Steps[Index].Arg1, x86::xmm1, x86::r9);
        const TPowerTest test =
            ExactPower(x86::xmm1, N, x86::xmm0, {x86::xmm2, x86::xmm3, x86::xmm4, x86::xmm5});
        a.vandpd(test.error, test.error, Packed(kAbsoluteMask));
        a.vaddsd(test.error, test.error, Scalar(kSmallest));
        a.vucomisd(test.threshold, test.error);
        FallBackIf(x86::CondCode::kBE, Index);
        Store(Index);
    }

    void EmitExtendedPower(std::size_t Index, int N) {
        ExtendedPower(Cell(block.Steps[Index].Arg1, x86::r9), N);
        RoundAndStore(Index);
    }

    // The extended st0 rounded to double through the red zone, tested and stored.
    void RoundAndStore(std::size_t Index) {
        a.fstp(x86::qword_ptr(x86::rsp, -8));
        a.vmovsd(x86::xmm0, x86::qword_ptr(x86::rsp, -8));
        FiniteTest(Index);
        Store(Index);
    }

    // A library call with the argument in xmm0; the stack is aligned for it, and the bases
    // restored.
    void CallLibrary(const void* Function) {
        a.sub(x86::rsp, 24);
        a.mov(x86::rax, reinterpret_cast<std::uint64_t>(Function));
        a.call(x86::rax);
        a.add(x86::rsp, 24);
        LoadBases();
    }

    void EmitLibraryCall(std::size_t Index, const TLibraryCall& Call) {
        const TCalcStep& step = block.Steps[Index];
        Load(Index, step.Arg1, x86::xmm1, x86::r9);
        switch (Call.Guard) {
            case TGuard::Trigonometric:
                // The bound above |x|: not so for a NaN either.
                a.vandpd(x86::xmm2, x86::xmm1, Packed(kAbsoluteMask));
                a.vmovsd(x86::xmm3, Scalar(kTrigonometricBound));
                a.vucomisd(x86::xmm3, x86::xmm2);
                FallBackIf(x86::CondCode::kBE, Index);
                break;
            case TGuard::Positive:
                a.vxorpd(x86::xmm2, x86::xmm2, x86::xmm2);
                a.vucomisd(x86::xmm1, x86::xmm2);
                FallBackIf(x86::CondCode::kBE, Index);
                break;
            case TGuard::Exponential:
                // The argument above -infinity; the result is tested after the call.
                a.vmovsd(x86::xmm2, Scalar(kInfinity));
                a.vxorpd(x86::xmm2, x86::xmm2, Packed(kSignMask));
                a.vucomisd(x86::xmm1, x86::xmm2);
                FallBackIf(x86::CondCode::kBE, Index);
                break;
            case TGuard::None:
                break;
        }
        if (options.FailTests) a.jmp(fallbacks[Index]);
        a.vmovapd(x86::xmm0, x86::xmm1);
        CallLibrary(reinterpret_cast<const void*>(Call.Function));
        if (Call.Guard == TGuard::Exponential) {
            // Below infinity: equal or unordered falls back.
            a.vucomisd(x86::xmm0, Scalar(kInfinity));
            FallBackIf(x86::CondCode::kE, Index);
        }
        Store(Index);
    }

    // TRealPower: a finite positive base, an exponent with a fraction, a finite result.
    void EmitRealPower(std::size_t Index) {
        const TCalcStep& step = block.Steps[Index];
        // A literal exponent with a fraction passes the exponent's tests once, here.
        const double exponent = *step.Arg2;
        const bool fractionLiteral =
            ConstantCell(step.Arg2) && std::isfinite(exponent) && exponent != std::trunc(exponent);
        EmitBinary(Index);
        a.vxorpd(x86::xmm3, x86::xmm3, x86::xmm3);
        a.vucomisd(x86::xmm1, x86::xmm3);
        FallBackIf(x86::CondCode::kBE, Index);
        a.vucomisd(x86::xmm1, Scalar(kInfinity));
        FallBackIf(x86::CondCode::kAE, Index);
        if (!fractionLiteral) {
            a.vroundsd(x86::xmm3, x86::xmm2, x86::xmm2, 3);  // toward zero
            a.vucomisd(x86::xmm2, x86::xmm3);
            // Equal (an integral exponent or an infinity) goes to the routine; so does a NaN,
            // whose library power would be a NaN that the routine's result test refuses.
            FallBackIf(x86::CondCode::kE, Index);
        }
        if (options.FailTests) a.jmp(fallbacks[Index]);
        a.vmovapd(x86::xmm0, x86::xmm1);
        a.vmovapd(x86::xmm1, x86::xmm2);
        CallLibrary(reinterpret_cast<const void*>(Pow));
        FiniteTest(Index);
        Store(Index);
    }

    void EmitStep(std::size_t Index) {
        const TCalcStep& step = block.Steps[Index];
        switch (step.Kind) {
            case skVariable:
            case skConstant:
                a.vmovsd(x86::xmm0, Cell(step.Dest, x86::r11));
                return;
            case skNegate:
                Load(Index, step.Arg1, x86::xmm1, x86::r9);
                a.vxorpd(x86::xmm0, x86::xmm1, Packed(kSignMask));
                Store(Index);
                return;
            case skAdd:
            case skSubtract:
                EmitBinary(Index);
                if (step.Kind == skAdd)
                    a.vaddsd(x86::xmm0, x86::xmm1, x86::xmm2);
                else
                    a.vsubsd(x86::xmm0, x86::xmm1, x86::xmm2);
                SumTest(Index, step.Kind == skSubtract);
                Store(Index);
                return;
            case skMultiply:
                EmitBinary(Index);
                a.vmulsd(x86::xmm0, x86::xmm1, x86::xmm2);
                if (ShortFactor(step))
                    FiniteTest(Index);
                else
                    ProductTest(Index, x86::xmm2);
                Store(Index);
                return;
            case skSquare:
                Load(Index, step.Arg1, x86::xmm1, x86::r9);
                a.vmulsd(x86::xmm0, x86::xmm1, x86::xmm1);
                ProductTest(Index, x86::xmm1);
                Store(Index);
                return;
            case skDivide:
                EmitBinary(Index);
                a.vdivsd(x86::xmm0, x86::xmm1, x86::xmm2);
                QuotientTest(Index);
                Store(Index);
                return;
            case skCube:
            case skFourthPower:
                EmitExactPower(Index, ExactPowerExponent(step));
                return;
            case skIntPower: {
                // The exponent is the literal's constant cell, so its value is known now.
                const double n = *step.Arg2;
                if (const int exact = ExactPowerExponent(step)) {
                    EmitExactPower(Index, exact);
                    return;
                }
                if (n == std::trunc(n) && std::fabs(n) <= kLargestInlineExponent) {
                    EmitExtendedPower(Index, static_cast<int>(n));
                    return;
                }
                break;
            }
            case skPower:
                EmitRealPower(Index);
                return;
            case skFunction1:
                if (EmitFunction1(Index)) return;
                break;
            case skFunction2:
                if (step.Proc == StepMax || step.Proc == StepMin) {
                    // The chosen argument's bits: a >= b for MAX, a < b for MIN, false on a NaN.
                    EmitBinary(Index);
                    a.vcmpsd(x86::xmm3, x86::xmm1, x86::xmm2, step.Proc == StepMax ? 13 : 1);
                    a.vblendvpd(x86::xmm0, x86::xmm2, x86::xmm1, x86::xmm3);
                    Store(Index);
                    return;
                }
                break;
            default:
                break;
        }
        HandBack(Index);
    }

    bool EmitFunction1(std::size_t Index) {
        const TCalcStep& step = block.Steps[Index];
        if (step.Proc == StepSqrt) {
            Load(Index, step.Arg1, x86::xmm1, x86::r9);
            a.vsqrtsd(x86::xmm0, x86::xmm1, x86::xmm1);
            RootTest(Index);
            Store(Index);
            return true;
        }
        if (step.Proc == StepAbs) {
            Load(Index, step.Arg1, x86::xmm1, x86::r9);
            a.vandpd(x86::xmm0, x86::xmm1, Packed(kAbsoluteMask));
            Store(Index);
            return true;
        }
        for (const TLibraryCall& call : kLibraryCalls) {
            if (call.Proc != step.Proc) continue;
            EmitLibraryCall(Index, call);
            return true;
        }
        return false;
    }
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
        x86::Assembler assembler(&code);
        const Label resume = TGenerator(assembler, Block, Options).Generate();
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
        auto* result = new (std::nothrow)
            TMachineCode{reinterpret_cast<TMachineStart>(executable),
                         reinterpret_cast<TMachineEntry>(static_cast<char*>(executable) +
                                                         code.labelOffsetFromBase(resume))};
        if (!result) ReleaseCode(executable);
        return result;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace quenmar::detail
