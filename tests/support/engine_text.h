#pragma once

// Helpers the engine tests share: names for step kinds, the text of a fault, a double's bits.

#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "quenmar/exceptions.h"
#include "steps/step_list.h"

namespace quenmar::test_support {

// The name of a step kind without its "sk" prefix ("Add", "Function1").
inline const char* KindName(TStepKind Kind) {
    static const char* const names[] = {"Variable",  "Constant",    "Negate",    "Add",
                                        "Subtract",  "Multiply",    "Divide",    "Modulo",
                                        "IntDivide", "IntPower",    "Power",     "Square",
                                        "Cube",      "FourthPower", "Function1", "Function2"};
    return Kind <= skFunction2 ? names[Kind] : "unknown kind";
}

template <class TClass>
bool IsA(const Exception& Fault) {
    return dynamic_cast<const TClass*>(&Fault) != nullptr;
}

// The name of the exception class Fault was raised as, the most derived of the engine's classes.
inline std::string ClassName(const Exception& Fault) {
    if (IsA<ESyntaxError>(Fault)) return "ESyntaxError";
    if (IsA<EExpressionHasBlanks>(Fault)) return "EExpressionHasBlanks";
    if (IsA<EExpressionTooComplex>(Fault)) return "EExpressionTooComplex";
    if (IsA<ETooManyNestings>(Fault)) return "ETooManyNestings";
    if (IsA<EMissMatchingBracket>(Fault)) return "EMissMatchingBracket";
    if (IsA<EParserInternalError>(Fault)) return "EParserInternalError";
    if (IsA<EBadName>(Fault)) return "EBadName";
    if (IsA<ETextTooLong>(Fault)) return "ETextTooLong";
    if (IsA<EMathParserError>(Fault)) return "EMathParserError";
    if (IsA<EInvalidOp>(Fault)) return "EInvalidOp";
    if (IsA<EZeroDivide>(Fault)) return "EZeroDivide";
    if (IsA<EOverflow>(Fault)) return "EOverflow";
    if (IsA<EMathError>(Fault)) return "EMathError";
    if (IsA<EDivByZero>(Fault)) return "EDivByZero";
    if (IsA<EIntOverflow>(Fault)) return "EIntOverflow";
    if (IsA<EIntError>(Fault)) return "EIntError";
    if (IsA<EDuplicateName>(Fault)) return "EDuplicateName";
    return "Exception";
}

// "Class: message", the one way the engine tests write a fault.
inline std::string FaultText(const Exception& Fault) {
    return ClassName(Fault) + ": " + Fault.Message;
}

// The text of the fault that Action raises, or "no fault". An exception from outside the engine
// is named as such, so a check against an engine fault fails on it.
inline std::string FaultOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& fault) {
        return FaultText(fault);
    } catch (const std::exception& other) {
        return std::string("not an engine fault: ") + other.what();
    }
    return "no fault";
}

// The bits of a double, for comparisons that tell -0 from 0 and one NaN from another.
inline std::uint64_t Bits(double Value) { return std::bit_cast<std::uint64_t>(Value); }

}  // namespace quenmar::test_support
