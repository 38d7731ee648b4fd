// The runs of the first copy: the steps of a run keep their results in registers, their tests
// gathered in a mask or taken on the integer unit, and the results are stored only once every
// test has passed; a tree of sums may take one range test of its leaves for all its sums.
#include <algorithm>
#include <bit>
#include <cmath>

#include "machine_code/machine_code_generator.h"

namespace quenmar::detail::codegen {

// The end of the run that begins at step First: the first step without code in a run, or
// the one that would need a result register more than there are.
std::size_t TGenerator::RunEnd(std::size_t First) const {
    int results = 0;
    std::size_t end = First;
    for (; end < FBlock.Count && Batched(end); ++end)
        if (FSteps[end].Kind > skConstant && results++ == kRunRegisters) break;
    return end;
}

// The run that begins at step First, and the runs after it that join its tree of sums; returns
// where they end. Where the first run's tree is worth a range test, the runs that follow it
// join while the tree still pays and gains members: the test comes at the end of the first
// run, and then the runs come twice, without the members' own tests after a passed range
// test, and as they are otherwise.
std::size_t TGenerator::EmitRuns(std::size_t First) {
    std::vector<std::size_t> ends{RunEnd(First)};
    TSumTree tree = FindSumTree(First, ends.back());
    // The longer tree keeps at least the range that any tree within one run allows, so it holds
    // at most 31 leaf operands, and so at most 30 members: that bounds the span.
    while (tree.Worthwhile() && ends.back() < FBlock.Count && Batched(ends.back())) {
        const std::size_t end = RunEnd(ends.back());
        TSumTree longer = FindSumTree(First, end);
        if (!longer.Worthwhile() || longer.Members == tree.Members ||
            longer.WidestRange() < kWidestRangeOfARun)
            break;
        tree = std::move(longer);
        ends.push_back(end);
    }
    // The runs, each flushed at its end. Given where a failed range test goes, they take the
    // tree as proven and the test follows the first run's steps.
    const auto emitRuns = [&](const Label* RangeFailed) {
        for (std::size_t k = 0, from = First; k < ends.size(); from = ends[k++]) {
            for (std::size_t i = from; i < ends[k]; ++i)
                EmitInRun(i, RangeFailed ? &tree : nullptr);
            if (k == 0 && RangeFailed) RangeTest(tree, *RangeFailed);
            FlushRun();
        }
    };
    if (!tree.Worthwhile()) {
        emitRuns(nullptr);
        return ends.back();
    }
    const Label eachSum = FAsm.newLabel(), done = FAsm.newLabel();
    emitRuns(&eachSum);
    FAsm.jmp(done);
    // The runs afresh, with xmm0 again the result of the step before them.
    FAsm.bind(eachSum);
    if (First > 0) FAsm.vmovsd(x86::xmm0, Cell(FSteps[First - 1].Dest, x86::r9));
    emitRuns(nullptr);
    FAsm.bind(done);
    return ends.back();
}

TGenerator::TSumTree TGenerator::FindSumTree(std::size_t First, std::size_t End) const {
    TSumTree tree;
    tree.First = First;
    tree.Member.assign(End - First, false);
    std::vector<bool> read(End - First, false);
    // The latest step of the run before Before that writes Cell, or End for none.
    const auto writer = [&](const double* Cell, std::size_t Before) {
        for (std::size_t i = Before; i-- > First;)
            if (FSteps[i].Kind > skConstant && FSteps[i].Dest == Cell) return i;
        return End;
    };
    for (std::size_t i = First; i < End; ++i) {
        const TCalcStep& step = FSteps[i];
        if (step.Kind != skAdd && step.Kind != skSubtract) continue;
        const std::size_t first = writer(step.Arg1, i), second = writer(step.Arg2, i);
        const auto usable = [&](std::size_t Writer) {
            return Writer == End || (tree.Member[Writer - First] && !read[Writer - First]);
        };
        if (!usable(first) || !usable(second) || (first == second && first != End)) continue;
        tree.Member[i - First] = true;
        ++tree.Members;
        for (const auto& [cell, from] : {std::pair{step.Arg1, first}, {step.Arg2, second}}) {
            if (from != End) {
                read[from - First] = true;
                continue;
            }
            ++tree.LeafOperands;
            if (std::find(tree.Leaves.begin(), tree.Leaves.end(), cell) == tree.Leaves.end())
                tree.Leaves.push_back(cell);
        }
    }
    return tree;
}

// The tree's range test on the integer unit, on the leaves' cells: they hold what the members
// read, since nothing of the runs is stored yet and no step of them writes a leaf's cell before
// the last member that reads it as a leaf. The largest exponent field of the leaves in eax, at
// most 0x7F0, which an infinity's or a NaN's exceeds, and the smallest in ecx, at most the
// tree's widest range below it. Goes to Failed unless both hold. It comes after the first run's
// steps, so that they go first when the leaves arrive.
void TGenerator::RangeTest(const TSumTree& Tree, const Label& Failed) {
    if (FOptions.FailTests) {
        FAsm.jmp(Failed);
        return;
    }
    for (std::size_t i = 0; i < Tree.Leaves.size(); ++i) {
        CellExponent(Tree.Leaves[i], i == 0 ? x86::rax : x86::r10, x86::r9);
        if (i == 0) {
            FAsm.mov(x86::ecx, x86::eax);
            continue;
        }
        FAsm.cmp(x86::r10d, x86::eax);
        FAsm.cmova(x86::eax, x86::r10d);
        FAsm.cmp(x86::r10d, x86::ecx);
        FAsm.cmovb(x86::ecx, x86::r10d);
    }
    FAsm.cmp(x86::eax, 0x7F0);
    FAsm.ja(Failed);
    FAsm.sub(x86::eax, x86::ecx);
    FAsm.cmp(x86::eax, Tree.WidestRange());
    FAsm.ja(Failed);
}

// Step Index within the current run: a variable or constant stays in its cell, a computing step
// leaves its result in the run's next register with its test gathered in the run's mask or
// taken on the integer unit. A sum of a Proven tree takes the tree's range test as its own.
void TGenerator::EmitInRun(std::size_t Index, const TSumTree* Proven) {
    const TCalcStep& step = FSteps[Index];
    if (FRun.empty()) FRunStart = Index;
    if (step.Kind <= skConstant) {
        FRun.emplace_back(Index, -1);
        return;
    }
    // Until the run's first computing step, xmm0 still holds the result of the step before the
    // run, fresh from a library call or the previous run: read there, it need not wait for
    // its store.
    FPreviousInXmm0 =
        FRunResults == 0 && FRunStart > 0 ? FSteps[FRunStart - 1].Dest : nullptr;
    const x86::Xmm result = x86::xmm(5 + FRunResults);
    switch (step.Kind) {
        case skNegate:
            FAsm.vxorpd(result, Operand(step.Arg1, x86::xmm1, x86::r9), Packed(kSignMask));
            break;
        case skAdd:
        case skSubtract:
            SumInRun(step, result, !Proven || !Proven->Contains(Index));
            break;
        case skMultiply:
            if (ShortFactor(step))
                ShortProductInRun(step, result);
            else
                ProductInRun(step, result);
            break;
        case skSquare:
            ProductInRun(step, result);
            break;
        case skDivide:
            QuotientInRun(step, result);
            break;
        case skFunction1:
            if (step.Function == fnAbs)
                FAsm.vandpd(result, Operand(step.Arg1, x86::xmm1, x86::r9), Packed(kAbsoluteMask));
            else
                RootInRun(step, result);
            break;
        case skFunction2:
            MinMaxInRun(step, result);
            break;
        case skCube:
        case skFourthPower:
        case skIntPower:
            PowerInRun(step, result);
            break;
        default:
            break;
    }
    FRun.emplace_back(Index, static_cast<int>(result.id()));
    ++FRunResults;
}

// A sum or difference, with SumIsExact's exponent test unless a tree's range test stands for it.
void TGenerator::SumInRun(const TCalcStep& Step, const x86::Xmm& Result, bool Tested) {
    EmitReadingCell(Step.Kind == skAdd ? x86::Inst::kIdVaddsd : x86::Inst::kIdVsubsd, Result, Step,
                    Step.Kind == skAdd);
    if (Tested) SumCheck(Step, static_cast<int>(Result.id()));
}

// A product by a short literal, exact at 64 bits: only a finite result is tested.
void TGenerator::ShortProductInRun(const TCalcStep& Step, const x86::Xmm& Result) {
    EmitReadingCell(x86::Inst::kIdVmulsd, Result, Step, true);
    FAsm.vandpd(x86::xmm0, Result, Packed(kAbsoluteMask));
    MaskBelow(x86::xmm0, Scalar(kInfinity));
}

// A product or square, with FusedProductIsExact's test of its exact error.
void TGenerator::ProductInRun(const TCalcStep& Step, const x86::Xmm& Result) {
    const x86::Xmm first = Operand(Step.Arg1, x86::xmm1, x86::r9);
    const x86::Xmm second = Step.Kind == skSquare ? first : Operand(Step.Arg2, x86::xmm2, x86::r10);
    FAsm.vmulsd(Result, first, second);
    // The exact error, in an operand's scratch register where there is one.
    x86::Xmm error = x86::xmm0;
    if (first.id() == 1) {
        FAsm.vfmsub213sd(x86::xmm1, second, Result);
        error = x86::xmm1;
    } else if (second.id() == 2) {
        FAsm.vfmsub213sd(x86::xmm2, first, Result);
        error = x86::xmm2;
    } else {
        FAsm.vmovapd(x86::xmm0, Result);
        FAsm.vfmsub231sd(x86::xmm0, first, second);
    }
    // FusedProductIsExact's window, 2^-53 (1 - 2^-11) of the result's binade, on the integer
    // side; below 2^-969 it turns negative and fails, where the floor of ErrorBelow would.
    FAsm.vandpd(x86::xmm3, Result, Packed(kExponentMask));
    FAsm.vpsubq(x86::xmm3, x86::xmm3, Packed(kProductThreshold));
    BelowMask(error, x86::xmm3);
}

// A quotient, with the test of its remainder.
void TGenerator::QuotientInRun(const TCalcStep& Step, const x86::Xmm& Result) {
    const x86::Xmm first = Operand(Step.Arg1, x86::xmm1, x86::r9);
    const x86::Xmm second = Operand(Step.Arg2, x86::xmm2, x86::r10);
    FAsm.vdivsd(Result, first, second);
    // The remainder, in the dividend's scratch register where it has one.
    x86::Xmm remainder = x86::xmm0;
    if (first.id() == 1)
        remainder = x86::xmm1;
    else
        FAsm.vmovapd(x86::xmm0, first);
    FAsm.vfnmadd231sd(remainder, Result, second);
    QuotientThreshold(Result, second);
    ErrorBelowMask(remainder, x86::xmm3);
}

// A square root, with the test of its remainder.
void TGenerator::RootInRun(const TCalcStep& Step, const x86::Xmm& Result) {
    const x86::Xmm first = Operand(Step.Arg1, x86::xmm1, x86::r9);
    FAsm.vsqrtsd(Result, first, first);
    FAsm.vmovapd(x86::xmm0, first);
    FAsm.vfnmadd231sd(x86::xmm0, Result, Result);
    RootThreshold(Result);
    ErrorBelowMask(x86::xmm0, x86::xmm3);
}

// MAX or MIN: a compare and a blend, exact without a test.
void TGenerator::MinMaxInRun(const TCalcStep& Step, const x86::Xmm& Result) {
    const x86::Xmm first = Operand(Step.Arg1, x86::xmm1, x86::r9);
    const x86::Xmm second = Operand(Step.Arg2, x86::xmm2, x86::r10);
    FAsm.vcmpsd(x86::xmm3, first, second, TakesFirst(Step));
    FAsm.vblendvpd(Result, second, first, x86::xmm3);
}

// An integral power: ExactPower with its test in the run's mask, or the x87 unit with a test
// for a finite result.
void TGenerator::PowerInRun(const TCalcStep& Step, const x86::Xmm& Result) {
    if (const int exact = ExactPowerExponent(Step)) {
        const TPowerTest test = ExactPower(Operand(Step.Arg1, x86::xmm1, x86::r9), exact, Result,
                                           {x86::xmm0, x86::xmm2, x86::xmm3, x86::xmm4});
        BelowMask(test.Error, test.Threshold);
        return;
    }
    // Cubes and fourth powers are exact powers: what is left is an integral literal exponent
    // from -8 to 1.
    ExtendedPower(ExtendedOperand(Step.Arg1), static_cast<int>(*Step.Arg2));
    FAsm.fstp(x86::qword_ptr(x86::rsp, -8));
    FAsm.vmovsd(Result, x86::qword_ptr(x86::rsp, -8));
    FiniteCheck(x86::qword_ptr(x86::rsp, -8));
}

// Ends the run: one test of all its steps, then its results stored and the last in xmm0.
void TGenerator::FlushRun() {
    if (FRun.empty()) return;
    if (FRunTested) {
        const Label careful = RunCareful();
        if (FOptions.FailTests) {
            FAsm.jmp(careful);
        } else {
            FAsm.vmovq(x86::rax, x86::xmm15);
            FAsm.test(x86::rax, x86::rax);
            FAsm.jz(careful);
        }
    }
    for (const auto& [index, reg] : FRun) {
        if (reg >= 0)
            FAsm.vmovsd(ResultCell(FSteps[index].Dest, x86::r11), x86::xmm(reg));
        else
            StoreFolded(index);
    }
    const auto& [last, lastReg] = FRun.back();
    if (lastReg >= 0)
        FAsm.vmovapd(x86::xmm0, x86::xmm(lastReg));
    else
        FAsm.vmovsd(x86::xmm0, Cell(FSteps[last].Dest, x86::r11));
    FRun.clear();
    FRunSums.clear();
    FRunResults = 0;
    FRunTested = false;
}

// The register of a result of the current run, or nullptr-like -1.
int TGenerator::RunRegisterOf(const double* Cell) const {
    for (auto it = FRun.rbegin(); it != FRun.rend(); ++it)
        if (it->second >= 0 && FSteps[it->first].Dest == Cell) return it->second;
    return -1;
}

// An operand that neither the run's registers nor xmm0 hold: it waits in its cell.
bool TGenerator::WaitsInCell(const double* Cell) const {
    return RunRegisterOf(Cell) < 0 && Cell != FPreviousInXmm0;
}

// Result = the step's operands under Instruction, its second operand read from its cell by the
// instruction itself where it waits there (an exponent test reads the cell again where it needs
// it). A Commutative instruction takes them the other way round where only the first waits in
// its cell, as in a literal plus a product (Horner's scheme): both orders give the same bits for
// every pair whose tests pass, and those are finite.
void TGenerator::EmitReadingCell(asmjit::InstId Instruction, const x86::Xmm& Result,
                                 const TCalcStep& Step, bool Commutative) {
    const bool swap = Commutative && WaitsInCell(Step.Arg1) && !WaitsInCell(Step.Arg2);
    const double* left = swap ? Step.Arg2 : Step.Arg1;
    const double* right = swap ? Step.Arg1 : Step.Arg2;
    const x86::Xmm first = Operand(left, x86::xmm1, x86::r9);
    const asmjit::Operand second = WaitsInCell(right) ? asmjit::Operand(Cell(right, x86::r10))
                                                      : Operand(right, x86::xmm2, x86::r10);
    FAsm.emit(Instruction, Result, first, second);
}

// The operand as a register: a result of this run, or its cell loaded into Scratch.
x86::Xmm TGenerator::Operand(const double* Cell, const x86::Xmm& Scratch,
                             const x86::Gp& ScratchGp) {
    const int held = RunRegisterOf(Cell);
    if (held >= 0) return x86::xmm(held);
    if (Cell == FPreviousInXmm0) {
        FAsm.vmovapd(Scratch, x86::xmm0);
        return Scratch;
    }
    FAsm.vmovsd(Scratch, this->Cell(Cell, ScratchGp));
    return Scratch;
}

// The operand as memory for the x87 unit: its cell, or the red zone for a result of this run.
x86::Mem TGenerator::ExtendedOperand(const double* Cell) {
    const int held = RunRegisterOf(Cell);
    if (held < 0) return this->Cell(Cell, x86::r9);
    FAsm.vmovsd(x86::qword_ptr(x86::rsp, -16), x86::xmm(held));
    return x86::qword_ptr(x86::rsp, -16);
}

// Value < Bound (less than, ordered, quiet: false for a NaN) and-ed into the run's test results
// in the low lane of xmm15, all ones when every test passed. The run's first test writes xmm15
// itself; later ones leave their mask in Value.
void TGenerator::MaskBelow(const x86::Xmm& Value, const asmjit::Operand& Bound) {
    const asmjit::Imm lessOrdered(kLessQuiet);
    if (!FRunTested) {
        FAsm.emit(x86::Inst::kIdVcmpsd, x86::xmm15, Value, Bound, lessOrdered);
        FRunTested = true;
        return;
    }
    FAsm.emit(x86::Inst::kIdVcmpsd, Value, Value, Bound, lessOrdered);
    FAsm.vandpd(x86::xmm15, x86::xmm15, Value);
}

// ErrorBelow as a test of the run: |Error| + kSmallestThreshold < Threshold, false for a NaN.
void TGenerator::ErrorBelowMask(const x86::Xmm& Error, const x86::Xmm& Threshold) {
    FAsm.vandpd(Error, Error, Packed(kAbsoluteMask));
    FAsm.vaddsd(Error, Error, Scalar(kSmallest));
    MaskBelow(Error, Threshold);
}

// |Error| < Threshold as a test of the run, false for a NaN: for thresholds that turn negative
// where they could not be trusted.
void TGenerator::BelowMask(const x86::Xmm& Error, const x86::Xmm& Threshold) {
    FAsm.vandpd(Error, Error, Packed(kAbsoluteMask));
    MaskBelow(Error, Threshold);
}

// A finite double in memory, tested on its bits: doubled, below the doubled infinity.
void TGenerator::FiniteCheck(const x86::Mem& Value) {
    FAsm.mov(x86::rax, Value);
    FAsm.add(x86::rax, x86::rax);
    FAsm.mov(x86::rdx, 0xFFE0'0000'0000'0000ull);
    FAsm.cmp(x86::rax, x86::rdx);
    LeaveRunIf(x86::CondCode::kAE);
}

// Leaves the run for the careful copy when the condition holds (always when tests are to
// fail). Nothing of the run has been stored yet, so the careful copy starts it afresh.
void TGenerator::LeaveRunIf(x86::CondCode Condition) {
    if (FOptions.FailTests)
        FAsm.jmp(RunCareful());
    else
        FAsm.j(Condition, RunCareful());
}

// The exponent field of an operand in a general register: one bit-field extraction (with
// edi holding its field, bits 52 to 62) where the processor has it, else two shifts.
void TGenerator::OperandExponent(const double* Cell, const x86::Gp& Target,
                                 const x86::Gp& ScratchGp) {
    const int held = RunRegisterOf(Cell);
    if (held < 0)
        CellExponent(Cell, Target, ScratchGp);
    else
        RegisterExponent(x86::xmm(held), Target);
}

// The exponent field of the double in an SSE register.
void TGenerator::RegisterExponent(const x86::Xmm& Source, const x86::Gp& Target) {
    FAsm.vmovq(Target, Source);
    if (FBitFields) {
        FAsm.bextr(Target, Target, x86::rdi);
    } else {
        FAsm.shl(Target, 1);
        FAsm.shr(Target, 53);
    }
}

// The exponent field of the value in a cell, whatever the run holds for it in a register.
void TGenerator::CellExponent(const double* Cell, const x86::Gp& Target, const x86::Gp& ScratchGp) {
    if (FBitFields) {
        FAsm.bextr(Target, this->Cell(Cell, ScratchGp), x86::rdi);
        return;
    }
    FAsm.mov(Target, this->Cell(Cell, ScratchGp));
    FAsm.shl(Target, 1);
    FAsm.shr(Target, 53);
}

// The first test of SumIsExact on the integer unit, which the operator steps leave idle:
// the exponent fields within 10 of each other and the first at most 0x7F0. A sum passed this
// way has at most 64 significant bits and cannot overflow, so both roundings give its bits;
// any other sum goes to its stub for the error test. Two steps of one run over the same
// operands in the same order (x - y and x + y) share the exponent test.
void TGenerator::SumCheck(const TCalcStep& Step, int Result) {
    const auto key = [this](const double* Cell) {
        const int held = RunRegisterOf(Cell);
        return held >= 0 ? static_cast<std::uintptr_t>(held)
                         : reinterpret_cast<std::uintptr_t>(Cell);
    };
    const std::uintptr_t first = key(Step.Arg1), second = key(Step.Arg2);
    for (std::size_t index : FRunSums) {
        TSumStub& tested = FSumStubs[index];
        if (tested.First != first || tested.Second != second) continue;
        tested.Shared = true;
        return;
    }
    if (FOptions.FailTests) {
        FAsm.jmp(RunCareful());
        return;
    }
    TSumStub stub{FAsm.newLabel(), FAsm.newLabel(), RunCareful(),           first,
                  second,          Result,          Step.Kind == skSubtract};
    // A literal's exponent field is known now: the other one within 10 of it, which keeps
    // both at most 0x7F0 when the literal's is at most 0x7E6.
    const double* literal = ConstantCell(Step.Arg2)   ? Step.Arg2
                            : ConstantCell(Step.Arg1) ? Step.Arg1
                                                      : nullptr;
    const int field = literal ? static_cast<int>(ExponentField(*literal)) : 0;
    if (literal && field <= 0x7E6) {
        OperandExponent(literal == Step.Arg2 ? Step.Arg1 : Step.Arg2, x86::rax, x86::r9);
        FAsm.sub(x86::eax, field - 10);
        FAsm.cmp(x86::eax, 20);
        FAsm.ja(stub.Entry);
    } else {
        OperandExponent(Step.Arg1, x86::rax, x86::r9);
        OperandExponent(Step.Arg2, x86::rcx, x86::r10);
        CompareExponents(stub.Entry);
        FAsm.ja(stub.Entry);
    }
    FAsm.bind(stub.Back);
    FRunSums.push_back(FSumStubs.size());
    FSumStubs.push_back(stub);
}

// SumIsExact's exponent test on the fields in eax and ecx: goes to TooLarge when the first is
// above 0x7F0, and leaves "above" in the flags when the two lie more than 10 apart.
void TGenerator::CompareExponents(const Label& TooLarge) {
    FAsm.cmp(x86::eax, 0x7F0);
    FAsm.ja(TooLarge);
    FAsm.lea(x86::edx, x86::ptr(x86::rax, 10));
    FAsm.sub(x86::edx, x86::ecx);
    FAsm.cmp(x86::edx, 20);
}

void TGenerator::EmitSumStub(const TSumStub& Stub) {
    FAsm.bind(Stub.Entry);
    if (Stub.Shared) {
        FAsm.jmp(Stub.Careful);
        return;
    }
    for (const auto& [key, target] :
         {std::pair{Stub.First, x86::xmm1}, std::pair{Stub.Second, x86::xmm2}}) {
        if (key < 16)
            FAsm.vmovapd(target, x86::xmm(static_cast<std::uint32_t>(key)));
        else
            FAsm.vmovsd(target, Cell(reinterpret_cast<const double*>(key), x86::r9));
    }
    FAsm.vmovapd(x86::xmm0, x86::xmm(Stub.Result));
    CallSumErrorTest(Stub.Subtract);
    FAsm.jbe(Stub.Careful);
    FAsm.jmp(Stub.Back);
}

// Calls the error test of sums or of differences, which EmitSumErrorTests places after the
// code.
void TGenerator::CallSumErrorTest(bool Subtract) {
    Label& test = FSumErrorTests[Subtract];
    if (!test.isValid()) test = FAsm.newLabel();
    FAsm.call(test);
}

// The error tests the stubs and the careful copy's sums call, one for sums and one for
// differences: the operands in xmm1 and xmm2, the sum in xmm0; below or equal in the flags means
// the sum's bits are not proven.
void TGenerator::EmitSumErrorTests() {
    for (bool subtract : {false, true}) {
        if (!FSumErrorTests[subtract].isValid()) continue;
        FAsm.bind(FSumErrorTests[subtract]);
        SumError(x86::xmm1, x86::xmm2, x86::xmm0, subtract);
        FAsm.vucomisd(x86::xmm4, x86::xmm3);
        FAsm.ret();
    }
}

}  // namespace quenmar::detail::codegen
