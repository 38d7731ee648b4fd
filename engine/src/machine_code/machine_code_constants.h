#pragma once

#include <cstdint>
#include <vector>

#include "evaluate/step_block.h"

namespace quenmar::detail::codegen {

// A step folded into a constant: its result cell and the bits its routine gave.
struct TFoldedStep {
    const double* Cell;
    std::uint64_t Bits;
};

// The block's steps as its code performs them (machine_code_constants.cpp): a step that reads only
// number literals and the results of such steps, and calls no routine that may give another value
// another time, is computed now by its own routine and becomes a constant step whose value the
// code holds (listed in Folded); at its place in the list the code only stores that value in its
// cell, as the routine would. A step whose routine raises stays as it is, so it raises at its read.
std::vector<TCalcStep> FoldConstantSteps(const TStepBlock& Block, std::vector<TFoldedStep>& Folded);

}  // namespace quenmar::detail::codegen
