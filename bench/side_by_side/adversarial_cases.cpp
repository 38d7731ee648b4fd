/*
 * Builds the expression texts for the compile stress benchmarks out of repeated fragments around
 * an X, so that no long literal has to be stored. Small helpers repeat a piece, chain an operator
 * or nest brackets, and the table combines them. The table is built on the first call, and later
 * calls return the same one.
 */
#include "adversarial_cases.h"

namespace sbs {

namespace {

constexpr std::size_t kLongLine = 10000;

std::string Repeat(const std::string& Text, std::size_t Count) {
    std::string result;
    result.reserve(Text.size() * Count);
    for (std::size_t i = 0; i < Count; ++i) result += Text;
    return result;
}

// X, then Operator and X again, Count times.
std::string ChainOf(const std::string& Operator, std::size_t Count) {
    std::string chain = "X";
    chain += Repeat(Operator + "X", Count);
    return chain;
}

// A chain of Operator as long as fits in Length characters.
std::string LineOf(const std::string& Operator, std::size_t Length) {
    // The first X takes one character, and each further link takes the operator plus an X. For DIV
    // and 10,000 characters, 9999 / 4 gives 2499 links, so the line is 9997 characters long.
    return ChainOf(Operator, (Length - 1) / (Operator.size() + 1));
}

std::string Brackets(std::size_t Depth) { return Repeat("(", Depth) + "X" + Repeat(")", Depth); }

}  // namespace

const std::vector<TAdversarialCase>& AdversarialCases() {
    static const std::vector<TAdversarialCase> cases = {
        {"chain30_minus", ChainOf("-", 30)},
        {"chain30_slash", ChainOf("/", 30)},
        {"chain30_div", ChainOf("DIV", 30)},
        {"chain30_mod", ChainOf("MOD", 30)},
        {"line10k_minus", LineOf("-", kLongLine)},
        {"line10k_slash", LineOf("/", kLongLine)},
        {"line10k_div", LineOf("DIV", kLongLine)},
        {"line10k_mod", LineOf("MOD", kLongLine)},
        {"brackets20", Brackets(20)},
        {"brackets10k", Brackets((kLongLine - 1) / 2)},
        {"brackets10k_unclosed", Repeat("(", kLongLine - 1) + "X"},
        {"nested10k_sin",
         Repeat("SIN(", (kLongLine - 1) / 5) + "X" + Repeat(")", (kLongLine - 1) / 5)},
    };
    return cases;
}

}  // namespace sbs
