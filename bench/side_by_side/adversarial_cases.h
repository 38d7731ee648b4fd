#pragma once

#include <string>
#include <vector>

namespace sbs {

// A compile case that stresses the recogniser: long left-grouping chains, lines of 10,000
// characters, deep brackets. Measured on Quenmar only; some of them end in a compile error,
// which is part of what is measured.
struct TAdversarialCase {
    std::string id;
    std::string text;
};

const std::vector<TAdversarialCase>& AdversarialCases();

}  // namespace sbs
