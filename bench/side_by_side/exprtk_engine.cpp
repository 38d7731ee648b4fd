// ExprTk as a peer: its header is large and slow to compile, so it is seen by this file alone.
#include <exprtk.hpp>
#include <stdexcept>

#include "engines.h"

namespace sbs {

namespace {

// The symbol table keeps references to the members of FInputs, so a reader has to stay where it
// was built: a copy's expression would still read the first reader's inputs.
class TExprtkReader {
public:
    explicit TExprtkReader(const TBenchExpression& Expression) {
        FSymbols.add_variable("x", FInputs.x);
        FSymbols.add_variable("y", FInputs.y);
        FSymbols.add_variable("t", FInputs.t);
        FSymbols.add_variable("a", FInputs.a);
        FSymbols.add_variable("b", FInputs.b);
        FSymbols.add_variable("c", FInputs.c);
        FSymbols.add_variable("d", FInputs.d);
        // Supplies pi, which E08 uses, so it has to come before the compile.
        FSymbols.add_constants();
        FExpression.register_symbol_table(FSymbols);
        Compile(Expression);
    }
    void Compile(const TBenchExpression& Expression) {
        // ExprTk reports failure by returning false; throwing lets the agreement check print the
        // message and go on.
        if (!FParser.compile(Expression.exprtk, FExpression))
            throw std::runtime_error("ExprTk: " + FParser.error());
    }
    // Overwrites the bound variables in place, so no recompile is needed.
    void Set(const TInputs& V) { FInputs = V; }
    double Read() { return FExpression.value(); }

private:
    TInputs FInputs{1, 1, 1, 1, 1, 1, 1};
    exprtk::symbol_table<double> FSymbols;
    exprtk::expression<double> FExpression;
    exprtk::parser<double> FParser;
};

}  // namespace

TEngine ExprtkEngine() { return EngineOf<TExprtkReader>("exprtk"); }

}  // namespace sbs
