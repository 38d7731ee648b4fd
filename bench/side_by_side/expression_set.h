#pragma once

#include <string>
#include <vector>

namespace sbs {

// The values of the seven variables for one read.
struct TInputs {
    double x, y, t, a, b, c, d;
};

// One expression of the shared set, spelled for each engine (muparser's own _pi carries only 12
// decimals, so its spelling writes the double nearest pi as a literal; ExprTk writes ln as log,
// ExprTk and TinyExpr write PI as pi), with the same arithmetic written in plain C++ as the floor.
struct TBenchExpression {
    std::string id;
    std::string quenmar;
    std::string muparser;
    std::string exprtk;
    std::string tinyexpr;
    double (*native)(const TInputs&);
};

const std::vector<TBenchExpression>& ExpressionSet();

// A fixed table of input sets (values in [0.5, 2.5], inside every function's domain), read in
// turn so that no engine can fold the work away. The size is a power of two.
const std::vector<TInputs>& InputTable();

}  // namespace sbs
