/*
 * Supplies the shared workload: the expressions, each spelled per engine beside a plain C++
 * function, and the random inputs they are read with. Each native function has to do the same
 * arithmetic as its texts, because the program compares the engines' values before it measures
 * anything. Both tables are built on first use and then handed out by reference, so callers can
 * keep the references.
 */
#include "expression_set.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace sbs {

namespace {

// Used by the native form of E08; the literal in muparser's spelling converts to this same double.
constexpr double kPi = std::numbers::pi;

// A polynomial of degree 10 in Horner form, nested exactly like kHorner so that both round alike.
// At x = 1 it is the sum of the coefficients, 14.625. A change here has to be made in kHorner as
// well.
double HornerL02(double x) {
    return 1.5 +
           x * (0.25 +
                x * (2.125 +
                     x * (0.5 + x * (1.75 +
                                     x * (0.125 +
                                          x * (3.5 + x * (0.75 +
                                                          x * (1.25 + x * (2.5 + x * 0.375)))))))));
}

const std::string kHorner =
    "1.5+x*(0.25+x*(2.125+x*(0.5+x*(1.75+x*(0.125+x*(3.5+x*(0.75+x*(1.25+x*(2.5+x*0.375)))))))))";
// Three rounds of the seven variables, 20 subtractions grouped from the left. With every variable
// at 1 the value is 1 - 20 = -19.
const std::string kChain = "x-y-t-a-b-c-d-x-y-t-a-b-c-d-x-y-t-a-b-c-d";

}  // namespace

const std::vector<TBenchExpression>& ExpressionSet() {
    using I = const TInputs&;
    static const std::vector<TBenchExpression> set = {
        {"E01", "x+y", "x+y", "x+y", "x+y", [](I v) { return v.x + v.y; }},
        {"E02", "x*y+t", "x*y+t", "x*y+t", "x*y+t", [](I v) { return v.x * v.y + v.t; }},
        {"E03", "(x-y)/(x+y)*t", "(x-y)/(x+y)*t", "(x-y)/(x+y)*t", "(x-y)/(x+y)*t",
         [](I v) { return (v.x - v.y) / (v.x + v.y) * v.t; }},
        {"E04", "(1/(x+1)+2/(x+2))+3/(x+3)", "(1/(x+1)+2/(x+2))+3/(x+3)",
         "(1/(x+1)+2/(x+2))+3/(x+3)", "(1/(x+1)+2/(x+2))+3/(x+3)",
         [](I v) { return (1 / (v.x + 1) + 2 / (v.x + 2)) + 3 / (v.x + 3); }},
        {"E05", "sqrt(x^2+y^2)", "sqrt(x^2+y^2)", "sqrt(x^2+y^2)", "sqrt(x^2+y^2)",
         [](I v) { return std::sqrt(v.x * v.x + v.y * v.y); }},
        {"E06", "sqrt(x^1.5+x^2.5)", "sqrt(x^1.5+x^2.5)", "sqrt(x^1.5+x^2.5)", "sqrt(x^1.5+x^2.5)",
         [](I v) { return std::sqrt(std::pow(v.x, 1.5) + std::pow(v.x, 2.5)); }},
        {"E07", "x^3+y^5*t", "x^3+y^5*t", "x^3+y^5*t", "x^3+y^5*t",
         [](I v) { return v.x * v.x * v.x + v.y * v.y * v.y * v.y * v.y * v.t; }},
        {"E08", "sin(x)*cos(t)+PI*tan(t)", "sin(x)*cos(t)+3.141592653589793*tan(t)",
         "sin(x)*cos(t)+pi*tan(t)", "sin(x)*cos(t)+pi*tan(t)",
         [](I v) { return std::sin(v.x) * std::cos(v.t) + kPi * std::tan(v.t); }},
        {"E09", "exp(-x)*ln(y)", "exp(-x)*ln(y)", "exp(-x)*log(y)", "exp(-x)*ln(y)",
         [](I v) { return std::exp(-v.x) * std::log(v.y); }},
        {"E10", "log10(x*y+1)-log2(t)", "log10(x*y+1)-log2(t)", "log10(x*y+1)-log2(t)",
         "log10(x*y+1)-log2(t)", [](I v) { return std::log10(v.x * v.y + 1) - std::log2(v.t); }},
        {"E11", "max(x,y)-min(x,t)", "max(x,y)-min(x,t)", "max(x,y)-min(x,t)", "max(x,y)-min(x,t)",
         [](I v) { return std::max(v.x, v.y) - std::min(v.x, v.t); }},
        {"E12", "-x*y-abs(t-x)", "-x*y-abs(t-x)", "-x*y-abs(t-x)", "-x*y-abs(t-x)",
         [](I v) { return -v.x * v.y - std::fabs(v.t - v.x); }},
        {"L01", kChain, kChain, kChain, kChain,
         [](I v) {
             // Written out in the order of kChain; collecting equal terms would change the
             // rounding and the amount of work.
             return v.x - v.y - v.t - v.a - v.b - v.c - v.d - v.x - v.y - v.t - v.a - v.b - v.c -
                    v.d - v.x - v.y - v.t - v.a - v.b - v.c - v.d;
         }},
        {"L02", kHorner, kHorner, kHorner, kHorner, [](I v) { return HornerL02(v.x); }},
    };
    return set;
}

const std::vector<TInputs>& InputTable() {
    static const std::vector<TInputs> table = [] {
        // The fixed seed gives the same inputs on each run with the same standard library, so
        // results can be compared between runs.
        std::mt19937_64 random(20240611);
        std::uniform_real_distribution<double> value(0.5, 2.5);
        // The reading loops wrap with next & (size - 1), here & 1023, which takes index 1024 back
        // to 0. With a size that is not a power of two the mask would skip entries.
        std::vector<TInputs> inputs(1024);
        for (TInputs& v : inputs)
            v = {value(random), value(random), value(random), value(random),
                 value(random), value(random), value(random)};
        return inputs;
    }();
    return table;
}

}  // namespace sbs
