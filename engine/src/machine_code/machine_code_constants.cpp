// Constant steps folded when the code is generated: what reads only number literals is the same at
// every read, so the code holds its value instead of computing it again.
#include "machine_code/machine_code_constants.h"

#include <bit>

#include "functions/function_table.h"

namespace quenmar::detail::codegen {

namespace {

// Whether the step's routine gives the same result for the same operands every time: every
// operator, and every standard function but the random ones. A parser's own functions and a
// host's routines are left alone: the engine cannot tell what they read.
bool Pure(const TCalcStep& Step) {
    if (Step.Kind != skFunction1 && Step.Kind != skFunction2) return true;
    return Step.Function != fnNone && Step.Function < fnFirstUser && Step.Function != fnRnd &&
           Step.Function != fnRandom;
}

}  // namespace

std::vector<TCalcStep> FoldConstantSteps(const TStepBlock& Block, std::vector<TFoldedStep>& Folded) {
    std::vector<TCalcStep> steps(Block.Steps.get(), Block.Steps.get() + Block.Count);
    const double* const cells = Block.Cells.get();
    if (!cells) return steps;
    const auto own = [&](const double* Cell) {
        return Cell >= cells && Cell < cells + Block.CellRoom;
    };
    // How many steps write each of the block's own cells: none for a literal's cell.
    std::vector<int> writers(Block.CellRoom, 0);
    for (const TCalcStep& step : steps)
        if (step.Kind > skConstant && own(step.Dest)) ++writers[step.Dest - cells];
    // The cells whose value is fixed: the literals', then the results of the folded steps, with
    // their values; the routines read these copies, so the block's cells are left as they are.
    std::vector<bool> fixed(Block.CellRoom, false);
    std::vector<double> values(cells, cells + Block.CellRoom);
    for (std::size_t i = 0; i < Block.CellRoom; ++i) fixed[i] = writers[i] == 0;
    const auto known = [&](const double* Cell) {
        return !Cell || (own(Cell) && fixed[Cell - cells]);
    };
    const auto value = [&](double* Cell) { return Cell ? &values[Cell - cells] : nullptr; };
    for (TCalcStep& step : steps) {
        if (step.Kind <= skConstant || !Pure(step) || !own(step.Dest) ||
            writers[step.Dest - cells] != 1 || !known(step.Arg1) || !known(step.Arg2))
            continue;
        // The step's own routine, as a read that hands the step back would call it.
        TCalcStep copy = step;
        copy.Arg1 = value(step.Arg1);
        copy.Arg2 = value(step.Arg2);
        copy.Dest = value(step.Dest);
        try {
            copy.Proc(&copy);
        } catch (...) {
            continue;
        }
        fixed[step.Dest - cells] = true;
        Folded.push_back({step.Dest, std::bit_cast<std::uint64_t>(*copy.Dest)});
        step.Kind = skConstant;
        step.Arg1 = step.Dest;
        step.Arg2 = nullptr;
        step.Function = 0;
    }
    return steps;
}

}  // namespace quenmar::detail::codegen
