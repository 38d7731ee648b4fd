/*
 * Holds a constant table of the formula language's functions and hands it out as a read-only span.
 * The completion list shows all three strings of an entry, while the set of names used for
 * colouring takes just the first. Both users convert the strings with QString::fromLatin1, so
 * entries must stay within Latin-1. Names must be in upper case, because ClassifyLine looks up an
 * upper-cased word in that set and would not find any other spelling.
 */
#include "editor/function_descriptions.h"

#include <iterator>

namespace quenmar {

namespace {

// clang-format off
constexpr FunctionDescription descriptions[] = {
    {"ABS",      "(x)",    "absolute value"},
    {"ARCTAN",   "(x)",    "arc tangent, in radians"},
    {"ARG",      "(x, y)", "polar angle of the point (x, y), from -pi/2 to 3pi/2"},
    {"CEIL",     "(x)",    "smallest integral value not below x"},
    {"COS",      "(x)",    "cosine of x in radians"},
    {"COSH",     "(x)",    "hyperbolic cosine"},
    {"COTAN",    "(x)",    "cotangent of x in radians"},
    {"EXP",      "(x)",    "e raised to x"},
    {"FLOOR",    "(x)",    "largest integral value not above x"},
    {"HEAV",     "(x)",    "1 for x >= 0, 0 for x < 0"},
    {"INT",      "(x)",    "x truncated toward zero, as TRUNC"},
    {"INTPOWER", "(a, n)", "a raised to n truncated to an integer"},
    {"LN",       "(x)",    "natural logarithm"},
    {"LOG10",    "(x)",    "logarithm to base 10"},
    {"LOG2",     "(x)",    "logarithm to base 2"},
    {"LOGN",     "(b, x)", "logarithm of x to base b"},
    {"MAX",      "(a, b)", "the larger of a and b"},
    {"MIN",      "(a, b)", "the smaller of a and b"},
    {"PH",       "(x)",    "phase: (t - round(t)) * 2pi with t = x*pi/2"},
    {"POWER",    "(a, b)", "a raised to b"},
    {"RANDOM",   "(x)",    "next random number in [0, 1); x is not used"},
    {"RND",      "(x)",    "int(x) times the next random number"},
    {"SIGN",     "(x)",    "-1 for x < 0, 0 for x = 0, 1 for x > 0"},
    {"SIN",      "(x)",    "sine of x in radians"},
    {"SINH",     "(x)",    "hyperbolic sine"},
    {"SQR",      "(x)",    "x squared"},
    {"SQRT",     "(x)",    "square root"},
    {"TAN",      "(x)",    "tangent of x in radians"},
    {"TRUNC",    "(x)",    "x truncated toward zero"},
    {"ZERO",     "(x)",    "0 for x = 0, 1 otherwise"},
};
// clang-format on

}  // namespace

std::span<const FunctionDescription> FunctionDescriptions() {
    // The array has static storage, so the span stays valid for the whole run and copying it
    // copies no entries.
    return {std::begin(descriptions), std::end(descriptions)};
}

}  // namespace quenmar
