#include "quenmar/compiler.h"

#include "quenmar/exceptions.h"

namespace quenmar {

// Placeholder until the term recogniser lands: refuses every expression.
void BuildStepList(const std::string&, const TVariableTable&, const TFunctionTable&,
                   const TFunctionTable&, bool, PCalcStep& Steps) {
    Steps = nullptr;
    throw EParserInternalError();
}

}  // namespace quenmar
