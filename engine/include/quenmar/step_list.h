#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quenmar {

// Kind codes of terms and steps; the values are stored bytes.
enum TStepKind : std::uint8_t {
    skVariable = 0,
    skConstant = 1,
    skNegate = 2,
    skAdd = 3,
    skSubtract = 4,
    skMultiply = 5,
    skDivide = 6,
    skModulo = 7,
    skIntDivide = 8,
    skIntPower = 9,
    skPower = 10,
    skSquare = 11,
    skCube = 12,
    skFourthPower = 13,
    skFunction1 = 14,
    skFunction2 = 15,
};

struct TCalcStep;
using PCalcStep = TCalcStep*;

// A routine that performs one step: reads Arg1 (and Arg2) and writes Dest.
using TStepProc = void (*)(PCalcStep);

// One step of a compiled list. Cells are doubles addressed by pointer, so a step always sees the
// current content of a variable's cell.
struct TCalcStep {
    double* Arg1 = nullptr;
    double* Arg2 = nullptr;
    double* Dest = nullptr;
    PCalcStep Next = nullptr;
    TStepProc Proc = nullptr;
    TStepKind Kind = skVariable;
};

// Allocates a step with all links nil and the given kind and routine; raises only
// std::bad_alloc.
PCalcStep NewStep(TStepKind Kind, TStepProc Proc);

// Operator routines. Each computes with a 64-bit significand and rounds once when it stores Dest;
// they raise EInvalidOp, EZeroDivide, EOverflow, EDivByZero or EIntOverflow on a fault.
// Does nothing: variables and constants already sit in their cells.
void StepNone(PCalcStep Step) noexcept;
// Dest = -Arg1 (the sign of an infinity is carried).
void StepNegate(PCalcStep Step) noexcept;
// Dest = Arg1 + Arg2; raises EOverflow, or EInvalidOp for infinities of opposite signs.
void StepAdd(PCalcStep Step);
// Dest = Arg1 - Arg2; raises EOverflow, or EInvalidOp for infinities of the same sign.
void StepSubtract(PCalcStep Step);
// Dest = Arg1 * Arg2; raises EOverflow, or EInvalidOp for zero times an infinity.
void StepMultiply(PCalcStep Step);
// Dest = Arg1 / Arg2; raises EZeroDivide, EOverflow, or EInvalidOp for 0/0 and inf/inf.
void StepDivide(PCalcStep Step);
// Dest = Arg1 MOD Arg2 on the operands truncated to 32 bits; raises EInvalidOp when one does not
// fit, EDivByZero for a zero divisor, EIntOverflow for -2147483648 MOD -1.
void StepModulo(PCalcStep Step);
// Dest = Arg1 DIV Arg2, with the faults of StepModulo.
void StepIntDivide(PCalcStep Step);
// Dest = IntegerPower(Arg1, Arg2 truncated to 32 bits); raises EInvalidOp when it does not fit,
// and the faults of IntegerPower.
void StepIntPower(PCalcStep Step);
// Dest = RealPower(Arg1, Arg2), with its faults.
void StepPower(PCalcStep Step);
// Dest = Arg1 squared; raises EOverflow.
void StepSquare(PCalcStep Step);
// Dest = Arg1 cubed; raises EOverflow.
void StepCube(PCalcStep Step);
// Dest = Arg1 to the fourth power; raises EOverflow.
void StepFourthPower(PCalcStep Step);

// b raised to the integer n by repeated squaring in extended precision; raises EZeroDivide for
// 0 to a negative power and EOverflow when the result leaves the double range.
double IntegerPower(long double Base, std::int32_t N);
// b raised to x (1 for x = 0, 0 for b = 0 and x > 0, IntegerPower for integral x within 32 bits,
// else e^(x·ln b)); raises EInvalidOp, EZeroDivide or EOverflow as StepPower does.
double RealPower(double Base, double X);

// The routine that binding gives kinds 0 to 13; nullptr for the function kinds.
TStepProc RoutineOfKind(TStepKind Kind) noexcept;
// Sets Proc of every step of kinds 0 to 13 from its kind; function steps keep theirs.
void BindSteps(PCalcStep First) noexcept;
// Runs every step in list order and returns the last step's result (0 for an empty list).
// Raises the first fault a step meets (see the operator and function routines); no later step
// runs.
long double EvaluateSteps(PCalcStep First);

// The evaluation form of a step, private to the engine: its routine can take the previous step's
// result from a register.
struct TEvaluationStep;
struct TEvaluationStepsDelete {
    void operator()(TEvaluationStep* Steps) const noexcept;
};

// When reads of a list run machine code instead of the evaluation routines: never, after
// kMachineCodeThreshold reads (so a list read a few times never pays for generating code), or
// from the first read. Results and faults are the same either way.
enum class TMachineCodeUse : std::uint8_t { Off, Tiered, Immediate };

// The machine code of a block, private to the engine; its entry is declared here so that a read
// reaches the code without a call into the engine first.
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
struct TMachineCodeDelete {
    void operator()(TMachineCode* Code) const noexcept;
};

// A list moved into one array in list order, each Next pointing at the following element (the
// last at nil), with its evaluation form beside it: evaluation then walks adjacent memory.
struct TStepBlock {
    std::unique_ptr<TCalcStep[]> Steps;
    std::unique_ptr<TEvaluationStep, TEvaluationStepsDelete> Program;
    std::size_t Count = 0;
    // The constant and result cells of a block that BlockOfSteps made, freed with it; empty for
    // a block that RelocateSteps made, whose cells stay with the list's owner.
    std::unique_ptr<double[]> Cells;
    // How many steps (with their evaluation form) and cells the arrays have room for, so that
    // a later block can take them over.
    std::size_t StepRoom = 0, CellRoom = 0;
    // Generated by a read once ReadsBeforeMachineCode counts down to 0 (0 from the start: never);
    // freed with the block.
    mutable std::unique_ptr<TMachineCode, TMachineCodeDelete> Code;
    mutable std::uint32_t ReadsBeforeMachineCode = 0;
};
// Moves the steps of a bound list made by NewStep into one block, field for field, frees the old
// steps and prepares the evaluation form. The cells are not touched: the block's steps point at
// the same ones. Raises only std::bad_alloc, and then the list is left as it was.
TStepBlock RelocateSteps(PCalcStep First);
// Copies a list whose constant and result cells all lie in Cells[0, CellCount) into a new block
// that owns copies of those cells, binds its steps of kinds 0 to 13 and prepares the evaluation
// form; the arrays of Spare, a block no longer used, are taken over where they have room. The
// list and Cells are only read; the variable cells are shared. Raises only std::bad_alloc.
TStepBlock BlockOfSteps(PCalcStep First, const double* Cells, std::size_t CellCount,
                        TStepBlock Spare = {});
namespace detail {
// Runs the block's code from step Next on, each step that hands back by its own routine; raises
// what those raise.
double ContinueMachineCode(const TStepBlock& Block, std::uint64_t Next);
// Runs the block's evaluation form, first generating its code when its reads have counted down.
double InterpretStepBlock(const TStepBlock& Block);
}  // namespace detail

// Runs the steps of a block in order and returns the last one's result (0 for none), as
// EvaluateSteps does over the same list, with the same cells written and the same faults raised.
// The result is a double, so an inline caller can keep it out of the x87 registers. Inline, so
// that a read of machine code costs one call.
inline double EvaluateStepBlock(const TStepBlock& Block) {
    if (Block.Code) [[likely]] {
        const detail::TMachineResult result = Block.Code->Start();
        if (result.Next == Block.Count) [[likely]]
            return result.Value;
        return detail::ContinueMachineCode(Block, result.Next);
    }
    return detail::InterpretStepBlock(Block);
}

// The use of machine code taken from the environment variable QUENMAR_MACHINE_CODE ("0" or
// "off": Off, "immediate": Immediate, anything else or unset: Tiered).
TMachineCodeUse DefaultMachineCodeUse() noexcept;
// Sets when the block's reads turn to machine code; Off also frees code it has.
void SetMachineCodeUse(const TStepBlock& Block, TMachineCodeUse Use) noexcept;
// Whether the block runs machine code now.
bool RunsMachineCode(const TStepBlock& Block) noexcept;
// The assembler library this build of the engine generates machine code with, and its version
// ("asmjit 1.9.0"); an empty text when the build generates none.
const char* MachineCodeAssembler() noexcept;

// Frees a list: every constant and result cell exactly once, none of the variable cells (given
// sorted by address), and every step. Cannot fail.
void ReleaseStepList(PCalcStep First,
                     const std::vector<const double*>& SortedVariableCells) noexcept;

}  // namespace quenmar
