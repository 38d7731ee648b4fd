#pragma once

#include <QString>
#include <span>

namespace quenmar {

// A function of the formula language as completion offers it.
struct FunctionDescription {
    const char* name;       // upper case, as the engine registers it
    const char* arguments;  // "(x)", "(b, x)"
    const char* summary;    // one line
};

// The engine's thirty functions, in alphabetical order.
std::span<const FunctionDescription> FunctionDescriptions();

}  // namespace quenmar
