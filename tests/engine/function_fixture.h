#pragma once

// Calling the standard functions as the compiler's steps call them, for the function library's
// tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "quenmar/functions.h"
#include "names/name_table.h"
#include "quenmar/parser.h"
#include "steps/step_list.h"
#include "support/engine_text.h"

namespace quenmar::test_support {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kMax = std::numeric_limits<double>::max();
inline constexpr double kTiny = std::numeric_limits<double>::denorm_min();
inline constexpr double kTwoTo63 = 9223372036854775808.0;
inline constexpr double kHalfPi = 1.5707963267948966;

inline const std::string kInvalidOp = "EInvalidOp: Invalid floating point operation";
inline const std::string kZeroDivide = "EZeroDivide: Floating point division by zero";
inline const std::string kOverflow = "EOverflow: Floating point overflow";

// The two tables as TParser fills them.
struct TLibrary {
    TFunctionTable one{TDuplicates::Error}, two{TDuplicates::Error};
    TLibrary() { RegisterStandardFunctions(one, two); }
};

inline const TLibrary& Functions() {
    static const TLibrary library;
    return library;
}

// Calls the function Name on a step shaped like a compiled call: one argument leaves Arg2 nil.
// The routine may write only Dest.
inline double Call(const std::string& Name, const std::vector<double>& Args) {
    const TFunctionTable& table = Args.size() == 1 ? Functions().one : Functions().two;
    const TStepProc* routine = table.Find(Name);
    if (!routine) throw std::invalid_argument("no function " + Name + " of that many arguments");
    double arg1 = Args[0], arg2 = Args.size() > 1 ? Args[1] : 0, dest = 0;
    TCalcStep step;
    step.Kind = Args.size() == 1 ? skFunction1 : skFunction2;
    step.Arg1 = &arg1;
    step.Arg2 = Args.size() == 1 ? nullptr : &arg2;
    step.Dest = &dest;
    step.Proc = *routine;
    step.Proc(&step);
    if (Bits(arg1) != Bits(Args[0]) || (Args.size() > 1 && Bits(arg2) != Bits(Args[1])))
        ADD_FAILURE() << Name << " wrote into an argument cell";
    return dest;
}

// The call as written, for failure reports.
inline std::string Describe(const std::string& Name, const std::vector<double>& Args) {
    std::string text = Name + "(";
    for (std::size_t i = 0; i < Args.size(); ++i)
        text += (i ? ", " : "") + testing::PrintToString(Args[i]);
    return text + ")";
}

// Distance in units of the last place between two finite doubles of the same sign.
inline std::int64_t UlpsApart(double A, double B) {
    const auto a = static_cast<std::int64_t>(Bits(A)), b = static_cast<std::int64_t>(Bits(B));
    return a > b ? a - b : b - a;
}

// Text compiled by Parser, then its value read.
inline double Evaluate(TParser& Parser, const std::string& Text) {
    Parser.SetExpression(Text);
    return static_cast<double>(Parser.Value());
}

struct TCallCase {
    std::string name;
    std::vector<double> args;
    double expected;
};

struct TFaultCase {
    std::string name;
    std::vector<double> args;
    std::string fault;
};

}  // namespace quenmar::test_support
