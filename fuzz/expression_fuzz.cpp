// An arbitrary expression, with arbitrary variable values, compiled and read several times. Only
// the engine's own errors may leave the parser; anything else (another exception, a crash, a
// leak, undefined behaviour, a hang) stops the fuzzer.
//
// Input layout: one option byte, then up to twelve doubles for the variables, then the text.
//   bits 0-3  how many doubles follow (values above 12 count as 12): A B C D E X Y T, then the
//             named variables MODE, XDIV, PI and E1, which exist only when given a value
//   bit 4     read numbers with the locale reader instead of the fixed-dot reader
//   bit 5     "," as the decimal separator instead of "."
//   bit 6     compile errors go to OnParserError instead of being raised
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "quenmar/decimal_separator.h"
#include "quenmar/exceptions.h"
#include "quenmar/functions.h"
#include "quenmar/parser.h"

namespace {

constexpr std::size_t kMaxValues = 12;
// Names that meet the recogniser's hard cases: an operator word inside a name, a name that is
// also a number's text, a name that hides the constant.
constexpr const char* kNamedVariables[] = {"MODE", "XDIV", "PI", "E1"};

void Check(bool Holds) {
    if (!Holds) std::abort();
}

// Sets the variables from Values (Count of them) and tells whether any of them is a NaN.
bool SetVariables(quenmar::TParser& Parser, const double* Values, std::size_t Count) {
    using TSetter = void (quenmar::TParser::*)(double);
    static constexpr TSetter kSetters[] = {&quenmar::TParser::SetA, &quenmar::TParser::SetB,
                                           &quenmar::TParser::SetC, &quenmar::TParser::SetD,
                                           &quenmar::TParser::SetE, &quenmar::TParser::SetX,
                                           &quenmar::TParser::SetY, &quenmar::TParser::SetT};
    bool anyNaN = false;
    for (std::size_t i = 0; i < Count; ++i) {
        anyNaN = anyNaN || std::isnan(Values[i]);
        if (i < std::size(kSetters)) {
            (Parser.*kSetters[i])(Values[i]);
        } else {
            Parser.AssignVariable(kNamedVariables[i - std::size(kSetters)], Values[i]);
        }
    }
    return anyNaN;
}

// Reads Value; a NaN can only come from a NaN that a variable brought in, since every invalid
// operation traps.
void ReadValue(quenmar::TParser& Parser, bool AnyNaN) {
    try {
        const long double value = Parser.Value();
        Check(AnyNaN || !std::isnan(value));
    } catch (const quenmar::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) return 0;
    const std::uint8_t options = Data[0];
    ++Data;
    --Size;
    std::size_t count = std::min<std::size_t>(options & 0x0F, kMaxValues);
    count = std::min(count, Size / sizeof(double));
    double values[kMaxValues] = {};
    std::memcpy(values, Data, count * sizeof(double));
    Data += count * sizeof(double);
    Size -= count * sizeof(double);
    const std::string text(reinterpret_cast<const char*>(Data), Size);

    quenmar::SetDecimalSeparator((options & 0x20) ? ',' : '.');
    quenmar::SetRandomSeed(0);
    quenmar::TParser parser;
    parser.SetPascalNumberformat((options & 0x10) == 0);
    bool reported = false;
    if (options & 0x40) {
        parser.OnParserError = [&](quenmar::TCustomParser&, const quenmar::Exception&) {
            reported = true;
        };
    }
    const bool anyNaN = SetVariables(parser, values, count);

    try {
        parser.SetExpression(text);
    } catch (const quenmar::Exception&) {
        // A failed compile leaves nothing compiled behind: the value reads 0.
        Check(parser.Steps() == nullptr && parser.Value() == 0);
        return 0;
    }
    if (reported) {
        Check(parser.Steps() == nullptr && parser.Value() == 0);
        return 0;
    }
    ReadValue(parser, anyNaN);
    ReadValue(parser, anyNaN);
    // The list reads the variables' cells directly: new values need no recompile.
    for (std::size_t i = 0; i < count; ++i) values[i] = -values[i] * 0.5;
    SetVariables(parser, values, count);
    ReadValue(parser, anyNaN);
    return 0;
}
