#pragma once

#include <cstdint>
#include <string>

#include "quenmar/compile_limits.h"

#include "names/name_table.h"
#include "evaluate/step_block.h"

namespace quenmar::detail {

// The name of each function a parser added, to its identity (functions/user_functions.h).
using TUserFunctionIds = TNameTable<std::uint32_t>;

// What a parser sets beside the text and the tables.
struct TCompileSettings {
    TCompileLimits Limits;
    // The functions the parser added, nullptr when it added none.
    const TUserFunctionIds* UserFunctions = nullptr;
};

// Compiles Text as BuildStepList does, under Settings' limits, straight into a bound block that
// owns its constant and result cells, ready to evaluate, in the arrays of Spare where they have
// room. Raises what BuildStepList raises, and ETextTooLong for a text beyond the maximum length;
// the tables are only read.
TStepBlock CompileStepBlock(const std::string& Text, const TVariableTable& Variables,
                            const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                            bool PascalNumberformat, const TCompileSettings& Settings = {},
                            TStepBlock Spare = {});

}  // namespace quenmar::detail
