// The row loop of a bulk read: one entry that reads rows of inputs without returning to the caller
// between them. Each row sets its inputs' cells and runs the code from its first entry, reached by
// a near call, as a single read would; a row whose steps all pass stores its value and the loop
// goes on, a row that needs a step's own routine stops the loop there, for the caller to finish
// that row (where a fault raises) and to enter the loop again at the next one.
//
// Where the processor has AVX2 and every step is an operator step of the careful copy without a
// call (sums, products, quotients, roots, negation, ABS, MAX, MIN), the loop first reads four rows
// at once, one in each lane of the ymm registers: each step as the careful copy performs it and
// with its test, the tests of all four lanes gathered in one mask. When every lane passed, the four
// values are the bits the careful copy gives each row, and the loop stores them; otherwise the four
// rows go one at a time through the code above, which hands any of them to its routines as a
// single read does. The last row of a read always goes one at a time, so the cells are left as
// the last single read leaves them. The four-row path writes no cell of the block: its operands
// and results live in the caller's lanes (TRowsFrame::Lanes), the variables' first, then one room
// of four values per step.
#include <algorithm>
#include <cstddef>

#include "machine_code/machine_code_generator.h"

namespace quenmar::detail::codegen {

void TGenerator::EmitRowLoop() {
    FFourRows = CanReadFourRows();
    FRowsEntry = FAsm.newLabel();
    const Label row = FAsm.newLabel(), single = FAsm.newLabel(), inputs = FAsm.newLabel(),
                body = FAsm.newLabel(), done = FAsm.newLabel(), stopped = FAsm.newLabel();
    const auto field = [](std::size_t Offset) {
        return x86::qword_ptr(x86::rbx, static_cast<std::int32_t>(Offset));
    };
    FAsm.bind(FRowsEntry);
    // The registers the steps' code and its library calls leave alone hold the loop: rbx the
    // frame, r12 the row, r13 the last row, r14 the results, r15 the inputs, rbp their count.
    // Six pushes and eight bytes keep the stack aligned as at a call from the caller.
    for (const x86::Gp& reg : {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15})
        FAsm.push(reg);
    FAsm.sub(x86::rsp, 8);
    FAsm.mov(x86::rbx, x86::rdi);
    FAsm.mov(x86::r12, field(offsetof(TRowsFrame, Row)));
    FAsm.mov(x86::r13, field(offsetof(TRowsFrame, Last)));
    FAsm.mov(x86::r14, field(offsetof(TRowsFrame, Results)));
    FAsm.mov(x86::r15, field(offsetof(TRowsFrame, Inputs)));
    FAsm.mov(x86::rbp, field(offsetof(TRowsFrame, InputCount)));
    FAsm.cmp(x86::r12, x86::r13);
    FAsm.jae(done);

    FAsm.bind(row);
    if (FFourRows) {
        // Four rows at once while they are not the last, the caller gave lanes, and the rows
        // after four that needed the careful path have gone one at a time.
        const Label careful = FAsm.newLabel();
        FAsm.cmp(x86::r12, field(offsetof(TRowsFrame, OneAtATimeUntil)));
        FAsm.jb(single);
        FAsm.lea(x86::rax, x86::ptr(x86::r12, 4));
        FAsm.cmp(x86::rax, x86::r13);
        FAsm.jae(single);
        FAsm.cmp(field(offsetof(TRowsFrame, Lanes)), 0);
        FAsm.je(single);
        EmitFourRows(careful);
        FAsm.add(x86::r12, 4);
        FAsm.jmp(row);
        FAsm.bind(careful);
        FAsm.lea(x86::rax, x86::ptr(x86::r12, 4));
        FAsm.mov(field(offsetof(TRowsFrame, OneAtATimeUntil)), x86::rax);
    }
    FAsm.bind(single);
    // The code of a row and the routines it hands back to use only the low lanes.
    if (FFourRows) FAsm.vzeroupper();
    // Each input's value of this row into its cell.
    FAsm.mov(x86::rcx, x86::rbp);
    FAsm.mov(x86::rdx, x86::r15);
    FAsm.test(x86::rcx, x86::rcx);
    FAsm.jz(body);
    FAsm.bind(inputs);
    FAsm.mov(x86::rax, x86::qword_ptr(x86::rdx, offsetof(TRowColumn, Values)));
    FAsm.mov(x86::rax, x86::qword_ptr(x86::rax, x86::r12, 3));
    FAsm.mov(x86::r9, x86::qword_ptr(x86::rdx, offsetof(TRowColumn, Cell)));
    FAsm.mov(x86::qword_ptr(x86::r9), x86::rax);
    FAsm.add(x86::rdx, sizeof(TRowColumn));
    FAsm.dec(x86::rcx);
    FAsm.jnz(inputs);
    FAsm.bind(body);
    FAsm.call(FStart);
    FAsm.cmp(x86::rax, static_cast<std::uint32_t>(FBlock.Count));
    FAsm.jne(stopped);
    FAsm.vmovsd(x86::qword_ptr(x86::r14, x86::r12, 3), x86::xmm0);
    FAsm.inc(x86::r12);
    FAsm.cmp(x86::r12, x86::r13);
    FAsm.jb(row);

    FAsm.bind(done);
    FAsm.mov(x86::eax, static_cast<std::uint32_t>(FBlock.Count));
    FAsm.bind(stopped);
    FAsm.mov(field(offsetof(TRowsFrame, Row)), x86::r12);
    if (FFourRows) FAsm.vzeroupper();
    FAsm.add(x86::rsp, 8);
    for (const x86::Gp& reg : {x86::r15, x86::r14, x86::r13, x86::r12, x86::rbp, x86::rbx})
        FAsm.pop(reg);
    FAsm.ret();

    if (FFourRows) {
        // The exponent test's integer bounds, as FourRowSumTest reads them.
        FAsm.align(asmjit::AlignMode::kData, 8);
        FAsm.bind(FFourRowConstants);
        for (const std::int64_t bound : {0x7F0, 10})
            FAsm.embedUInt64(static_cast<std::uint64_t>(bound));
    }
}

namespace {

// The operands a step of the four-row path reads.
int OperandCount(const TCalcStep& Step) {
    switch (Step.Kind) {
        case skNegate:
        case skSquare:
        case skFunction1:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

// Every step a constant, a variable or an operator step of a run but a power, every
// cell a step reads written before by an earlier step or by none, AVX2 there and the tests real.
// Collects the variables the lanes hold.
bool TGenerator::CanReadFourRows() {
    if (FOptions.FailTests || __builtin_cpu_supports("avx2") == 0) return false;
    const auto writtenBefore = [&](const double* Cell, std::size_t Before) {
        for (std::size_t k = 0; k < Before; ++k)
            if (FSteps[k].Kind > skConstant && FSteps[k].Dest == Cell) return true;
        return false;
    };
    const auto writtenAnywhere = [&](const double* Cell) {
        return writtenBefore(Cell, FBlock.Count);
    };
    const auto note = [&](double* Cell, std::size_t Before) {
        if (writtenBefore(Cell, Before)) return true;
        if (writtenAnywhere(Cell)) return false;
        if (FoldedIndex(Cell) >= 0 || OwnCellIndex(Cell) < FBlock.CellRoom) return true;
        if (std::find(FFourRowVariables.begin(), FFourRowVariables.end(), Cell) ==
            FFourRowVariables.end())
            FFourRowVariables.push_back(Cell);
        return true;
    };
    for (std::size_t i = 0; i < FBlock.Count; ++i) {
        // The steps a run computes without a call, but the powers.
        const TCalcStep& step = FSteps[i];
        bool fits = Batched(i) && step.Kind != skCube && step.Kind != skFourthPower &&
                    step.Kind != skIntPower;
        if (fits && step.Kind <= skConstant)
            fits = note(step.Dest, i);
        else if (fits)
            fits = note(step.Arg1, i) && (OperandCount(step) == 1 || note(step.Arg2, i));
        if (!fits) {
            FFourRowVariables.clear();
            return false;
        }
    }
    FFourRowConstants = FAsm.newLabel();
    return true;
}

// Four values of Cell as step Index reads it into Target: an earlier step's lanes, a constant's
// value in every lane, or a variable's lanes.
void TGenerator::FourRowOperand(std::size_t Index, const double* Cell, const x86::Ymm& Target) {
    const std::size_t variables = FFourRowVariables.size();
    for (std::size_t k = Index; k-- > 0;) {
        if (FSteps[k].Kind > skConstant && FSteps[k].Dest == Cell) {
            // The previous step's lanes are still in ymm0: a chain of steps waits for no store.
            if (k + 1 == Index)
                FAsm.vmovapd(Target, x86::ymm0);
            else
                FAsm.vmovupd(Target, x86::ymmword_ptr(x86::rcx, static_cast<std::int32_t>(
                                                                     (variables + k) * 32)));
            return;
        }
    }
    const auto found = std::find(FFourRowVariables.begin(), FFourRowVariables.end(), Cell);
    if (found != FFourRowVariables.end()) {
        FAsm.vmovupd(Target, x86::ymmword_ptr(x86::rcx, static_cast<std::int32_t>(
                                                             (found - FFourRowVariables.begin()) *
                                                             32)));
        return;
    }
    FAsm.vbroadcastsd(Target, this->Cell(Cell, x86::r11));
}

// One of the code's constants in every lane of ymm12.
x86::Ymm TGenerator::Broadcast(TConstant Which) {
    FAsm.vbroadcastsd(x86::ymm12, Scalar(Which));
    return x86::ymm12;
}

// ErrorBelow for each lane, and-ed into the lanes' passes in ymm15: |Error| + kSmallestThreshold
// < Threshold, false for a NaN. Error is overwritten.
void TGenerator::FourRowErrorBelow(const x86::Ymm& Error, const x86::Ymm& Threshold) {
    FAsm.vandpd(Error, Error, Broadcast(kAbsoluteMask));
    FAsm.vaddpd(Error, Error, Broadcast(kSmallest));
    FAsm.vcmppd(Error, Error, Threshold, kLessQuiet);
    FAsm.vandpd(x86::ymm15, x86::ymm15, Error);
}

// SumIsExact for each lane on ymm1, ymm2 and the sum in ymm0, as SumTest decides it: the exponent
// fields within 10 of each other and the first at most 0x7F0, or else SumError's test, which is
// computed only when a lane failed the first. ymm11 holds the exponent mask, ymm8 0x7F0 and ymm14
// 10 (EmitFourRows loads them).
void TGenerator::FourRowSumTest(bool Subtract) {
    const Label passed = FAsm.newLabel();
    FAsm.vandpd(x86::ymm5, x86::ymm1, x86::ymm11);
    FAsm.vpsrlq(x86::ymm5, x86::ymm5, 52);
    FAsm.vandpd(x86::ymm6, x86::ymm2, x86::ymm11);
    FAsm.vpsrlq(x86::ymm6, x86::ymm6, 52);
    FAsm.vpsubq(x86::ymm7, x86::ymm5, x86::ymm6);
    FAsm.vpsubq(x86::ymm10, x86::ymm6, x86::ymm5);
    FAsm.vpcmpgtq(x86::ymm9, x86::ymm5, x86::ymm8);    // the first's field above 0x7F0
    FAsm.vpcmpgtq(x86::ymm7, x86::ymm7, x86::ymm14);   // more than 10 apart one way
    FAsm.vpcmpgtq(x86::ymm10, x86::ymm10, x86::ymm14); // or the other
    FAsm.vpor(x86::ymm9, x86::ymm9, x86::ymm7);
    FAsm.vpor(x86::ymm9, x86::ymm9, x86::ymm10);
    FAsm.vptest(x86::ymm9, x86::ymm9);
    FAsm.jz(passed);
    // SumError in ymm3 (the error) and ymm4 (its threshold), as the careful copy computes it.
    FAsm.vsubpd(x86::ymm3, x86::ymm0, x86::ymm1);
    FAsm.vsubpd(x86::ymm4, x86::ymm0, x86::ymm3);
    FAsm.vsubpd(x86::ymm4, x86::ymm1, x86::ymm4);
    if (Subtract) {
        FAsm.vaddpd(x86::ymm3, x86::ymm2, x86::ymm3);
        FAsm.vsubpd(x86::ymm3, x86::ymm4, x86::ymm3);
    } else {
        FAsm.vsubpd(x86::ymm3, x86::ymm2, x86::ymm3);
        FAsm.vaddpd(x86::ymm3, x86::ymm4, x86::ymm3);
    }
    FAsm.vmulpd(x86::ymm4, x86::ymm0, Broadcast(kBelowOne));
    FAsm.vandpd(x86::ymm4, x86::ymm4, x86::ymm11);
    FAsm.vmulpd(x86::ymm4, x86::ymm4, Broadcast(kWindow));
    FAsm.vandpd(x86::ymm3, x86::ymm3, Broadcast(kAbsoluteMask));
    FAsm.vaddpd(x86::ymm3, x86::ymm3, Broadcast(kSmallest));
    FAsm.vcmppd(x86::ymm10, x86::ymm3, x86::ymm4, kLessQuiet);  // the error test passed
    // Passed: the exponent test did not fail, or the error test passed.
    FAsm.vandnpd(x86::ymm9, x86::ymm9, x86::ymm13);
    FAsm.vorpd(x86::ymm9, x86::ymm9, x86::ymm10);
    FAsm.vandpd(x86::ymm15, x86::ymm15, x86::ymm9);
    FAsm.bind(passed);
}

// The four rows at r12: the input variables' lanes from their columns, every step with its test,
// the value's lanes stored in the results, or Careful when a lane's test failed.
void TGenerator::EmitFourRows(const Label& Careful) {
    const std::size_t variables = FFourRowVariables.size();
    LoadBases();
    FAsm.mov(x86::rcx, x86::qword_ptr(x86::rbx, offsetof(TRowsFrame, Lanes)));
    FAsm.mov(x86::rdx, x86::qword_ptr(x86::rbx, offsetof(TRowsFrame, VariableColumns)));
    for (std::size_t j = 0; j < variables; ++j) {
        const Label fixed = FAsm.newLabel();
        FAsm.mov(x86::rax, x86::qword_ptr(x86::rdx, static_cast<std::int32_t>(j * 8)));
        FAsm.test(x86::rax, x86::rax);
        FAsm.jz(fixed);
        FAsm.vmovupd(x86::ymm0, x86::ymmword_ptr(x86::rax, x86::r12, 3));
        FAsm.vmovupd(x86::ymmword_ptr(x86::rcx, static_cast<std::int32_t>(j * 32)), x86::ymm0);
        FAsm.bind(fixed);
    }
    FAsm.vpcmpeqq(x86::ymm13, x86::ymm13, x86::ymm13);
    FAsm.vmovapd(x86::ymm15, x86::ymm13);
    FAsm.vbroadcastsd(x86::ymm11, Scalar(kExponentMask));
    FAsm.vbroadcastsd(x86::ymm8, x86::qword_ptr(FFourRowConstants, 0));
    FAsm.vbroadcastsd(x86::ymm14, x86::qword_ptr(FFourRowConstants, 8));
    for (std::size_t i = 0; i < FBlock.Count; ++i) {
        const TCalcStep& step = FSteps[i];
        if (step.Kind <= skConstant) continue;
        FourRowOperand(i, step.Arg1, x86::ymm1);
        if (OperandCount(step) == 2) FourRowOperand(i, step.Arg2, x86::ymm2);
        switch (step.Kind) {
            case skNegate:
                FAsm.vxorpd(x86::ymm0, x86::ymm1, Broadcast(kSignMask));
                break;
            case skAdd:
            case skSubtract:
                if (step.Kind == skAdd)
                    FAsm.vaddpd(x86::ymm0, x86::ymm1, x86::ymm2);
                else
                    FAsm.vsubpd(x86::ymm0, x86::ymm1, x86::ymm2);
                FourRowSumTest(step.Kind == skSubtract);
                break;
            case skMultiply:
            case skSquare:
                if (step.Kind == skSquare) FAsm.vmovapd(x86::ymm2, x86::ymm1);
                FAsm.vmulpd(x86::ymm0, x86::ymm1, x86::ymm2);
                if (step.Kind == skMultiply && ShortFactor(step)) {
                    // Only a finite product is tested, as FiniteTest does.
                    FAsm.vandpd(x86::ymm3, x86::ymm0, Broadcast(kAbsoluteMask));
                    FAsm.vcmppd(x86::ymm3, x86::ymm3, Broadcast(kInfinity), kLessQuiet);
                    FAsm.vandpd(x86::ymm15, x86::ymm15, x86::ymm3);
                    break;
                }
                // FusedProductIsExact, as ProductTest.
                FAsm.vfmsub213pd(x86::ymm1, x86::ymm2, x86::ymm0);
                FAsm.vandpd(x86::ymm3, x86::ymm0, x86::ymm11);
                FAsm.vmulpd(x86::ymm3, x86::ymm3, Broadcast(kWindow));
                FourRowErrorBelow(x86::ymm1, x86::ymm3);
                break;
            case skDivide:
                // FusedQuotientIsExact, as QuotientTest.
                FAsm.vdivpd(x86::ymm0, x86::ymm1, x86::ymm2);
                FAsm.vfnmadd231pd(x86::ymm1, x86::ymm0, x86::ymm2);
                FAsm.vandpd(x86::ymm3, x86::ymm0, x86::ymm11);
                FAsm.vandpd(x86::ymm4, x86::ymm2, Broadcast(kAbsoluteMask));
                FAsm.vmulpd(x86::ymm3, x86::ymm4, x86::ymm3);
                FAsm.vmulpd(x86::ymm3, x86::ymm3, Broadcast(kWideWindow));
                FourRowErrorBelow(x86::ymm1, x86::ymm3);
                break;
            case skFunction1:
                if (step.Function == fnAbs) {
                    FAsm.vandpd(x86::ymm0, x86::ymm1, Broadcast(kAbsoluteMask));
                    break;
                }
                // The root test, as RootTest.
                FAsm.vsqrtpd(x86::ymm0, x86::ymm1);
                FAsm.vfnmadd231pd(x86::ymm1, x86::ymm0, x86::ymm0);
                FAsm.vandpd(x86::ymm3, x86::ymm0, x86::ymm11);
                FAsm.vpaddq(x86::ymm3, x86::ymm3, x86::ymm0);
                FAsm.vpsubq(x86::ymm3, x86::ymm3, Broadcast(kRootThreshold));
                FourRowErrorBelow(x86::ymm1, x86::ymm3);
                break;
            default:  // MAX and MIN: the chosen argument's bits, as the careful copy takes them
                FAsm.vcmppd(x86::ymm3, x86::ymm1, x86::ymm2, TakesFirst(step));
                FAsm.vblendvpd(x86::ymm0, x86::ymm2, x86::ymm1, x86::ymm3);
                break;
        }
        FAsm.vmovupd(x86::ymmword_ptr(x86::rcx, static_cast<std::int32_t>((variables + i) * 32)),
                     x86::ymm0);
    }
    const std::size_t last = FBlock.Count - 1;
    if (FSteps[last].Kind <= skConstant) FourRowOperand(last, FSteps[last].Dest, x86::ymm0);
    FAsm.vmovmskpd(x86::eax, x86::ymm15);
    FAsm.cmp(x86::eax, 15);
    FAsm.jne(Careful);
    FAsm.vmovupd(x86::ymmword_ptr(x86::r14, x86::r12, 3), x86::ymm0);
}

}  // namespace quenmar::detail::codegen
