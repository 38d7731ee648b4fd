// Moving a compiled list into one block and preparing its evaluation form.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "evaluate/evaluation_step.h"
#include "evaluate/step_block.h"

namespace quenmar {

// Turns a linked step list into one array of steps plus an array of as many evaluation steps,
// handed to PrepareEvaluation last, when the links are final. RelocateSteps consumes its list:
// each node is deleted once copied, so pointers to old nodes die with it. BlockOfSteps leaves its
// list alone and brings the cells along. An empty list gives a block with Count 0.
TStepBlock RelocateSteps(PCalcStep First) {
    TStepBlock block;
    for (PCalcStep step = First; step; step = step->Next) ++block.Count;
    if (block.Count == 0) return block;
    block.Steps = std::make_unique<TCalcStep[]>(block.Count);
    block.Program.reset(new TEvaluationStep[block.Count]);
    PCalcStep target = block.Steps.get();
    for (PCalcStep step = First; step; ++target) {
        *target = *step;
        target->Next = step->Next ? target + 1 : nullptr;
        PCalcStep next = step->Next;
        delete step;
        step = next;
    }
    detail::PrepareEvaluation(block, detail::HasFusedMultiplyAdd());
    return block;
}

// Spare comes by value: arrays with enough room move into the new block, and the rest go when the
// call ends.
TStepBlock BlockOfSteps(PCalcStep First, const double* Cells, std::size_t CellCount,
                        TStepBlock Spare) {
    TStepBlock block;
    for (PCalcStep step = First; step; step = step->Next) ++block.Count;
    if (block.Count == 0) return block;
    if (Spare.StepRoom >= block.Count) {
        block.Steps = std::move(Spare.Steps);
        block.Program = std::move(Spare.Program);
        // The room is kept, not the count: 3 steps in a spare block for 5 leave StepRoom at 5.
        block.StepRoom = Spare.StepRoom;
    } else {
        block.Steps = std::make_unique<TCalcStep[]>(block.Count);
        block.Program.reset(new TEvaluationStep[block.Count]);
        block.StepRoom = block.Count;
    }
    if (Spare.CellRoom >= CellCount) {
        block.Cells = std::move(Spare.Cells);
        block.CellRoom = Spare.CellRoom;
    } else {
        block.Cells = std::make_unique_for_overwrite<double[]>(CellCount);
        block.CellRoom = CellCount;
    }
    std::copy(Cells, Cells + CellCount, block.Cells.get());
    // Compared as addresses: a variable's cell lies outside Cells.
    const auto first = reinterpret_cast<std::uintptr_t>(Cells);
    const auto end = reinterpret_cast<std::uintptr_t>(Cells + CellCount);
    // With 4 cells at addresses 1000 to 1031, a pointer to 1016 becomes cell 2 of the block, while
    // 1032 stays unchanged.
    auto moved = [&](double* Cell) {
        const auto address = reinterpret_cast<std::uintptr_t>(Cell);
        return address >= first && address < end ? block.Cells.get() + (Cell - Cells) : Cell;
    };
    PCalcStep target = block.Steps.get();
    for (PCalcStep step = First; step; step = step->Next, ++target) {
        *target = *step;
        target->Arg1 = moved(step->Arg1);
        target->Arg2 = moved(step->Arg2);
        target->Dest = moved(step->Dest);
        target->Next = step->Next ? target + 1 : nullptr;
        // This relies on the order of the kinds: those after skFourthPower keep the Proc copied
        // from the list.
        if (target->Kind <= skFourthPower) target->Proc = RoutineOfKind(target->Kind);
    }
    detail::PrepareEvaluation(block, detail::HasFusedMultiplyAdd());
    return block;
}

}  // namespace quenmar
