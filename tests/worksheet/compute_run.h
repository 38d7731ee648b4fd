#pragma once

#include <string>
#include <utility>
#include <vector>

#include "quenmar/exceptions.h"
#include "quenmar/parser.h"
#include "quenmar/worksheet/compute.h"

namespace quenmar::test_support {

using TLines = std::vector<std::string>;

// The worksheet after Compute with the separator "."; a failing line's error is reported through
// Message and Failed.
struct TRun {
    TLines Lines;
    bool Raised = false;
    std::string Message;
    std::size_t Failed = 0;
};

inline TRun Compute(TLines Lines, TParser& Parser) {
    TRun run;
    try {
        ComputeWorksheet(Lines, Parser, '.', &run.Failed);
    } catch (const Exception& error) {
        run.Raised = true;
        run.Message = error.Message;
    }
    run.Lines = std::move(Lines);
    return run;
}

// The same with a fresh parser.
inline TRun Compute(TLines Lines) {
    TParser parser;
    return Compute(std::move(Lines), parser);
}

}  // namespace quenmar::test_support
