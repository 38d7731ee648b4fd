#pragma once

#include <string>

#include "names/name_table.h"
#include "evaluate/step_block.h"

namespace quenmar::detail {

// Compiles Text as BuildStepList does, straight into a bound block that owns its constant and
// result cells, ready to evaluate, in the arrays of Spare where they have room. Raises what
// BuildStepList raises; the tables are only read.
TStepBlock CompileStepBlock(const std::string& Text, const TVariableTable& Variables,
                            const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                            bool PascalNumberformat, TStepBlock Spare = {});

}  // namespace quenmar::detail
