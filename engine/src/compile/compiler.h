#pragma once

#include <string>

#include "names/name_table.h"
#include "steps/step_list.h"

namespace quenmar {

// Compiles Text into a new step list. On success Steps is its first step; kinds 0 to 13 carry no
// routine yet (the parser component binds them), function steps carry the table's routine.
// Raises the compile errors (ESyntaxError, EExpressionHasBlanks, EMissMatchingBracket,
// ETooManyNestings, EExpressionTooComplex, EParserInternalError) and the literal faults EOverflow
// and EInvalidOp; on failure everything it made is freed and Steps is nullptr. The tables are
// only read.
void BuildStepList(const std::string& Text, const TVariableTable& Variables,
                   const TFunctionTable& Functions1, const TFunctionTable& Functions2,
                   bool PascalNumberformat, PCalcStep& Steps);

}  // namespace quenmar
