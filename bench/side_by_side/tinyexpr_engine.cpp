// TinyExpr as a peer. It has no log2, max or min, so they are bound as functions of its own.
extern "C" {
#include <tinyexpr.h>
}

#include <cmath>
#include <stdexcept>

#include "engines.h"

namespace sbs {

namespace {

// A plain function gives the table in Compile one address of the type TE_FUNCTION1 calls;
// std::log2 itself is overloaded.
double Log2(double X) { return std::log2(X); }
// When one operand is NaN, fmax returns the other, so Max(NaN, 2) is 2; Min does the same.
double Max(double A, double B) { return std::fmax(A, B); }
double Min(double A, double B) { return std::fmin(A, B); }

// Owns a compiled tree whose variable nodes point into this object's FInputs, so a copy would read
// the wrong inputs and free the tree twice.
class TTinyexprReader {
public:
    explicit TTinyexprReader(const TBenchExpression& Expression) { Compile(Expression); }
    ~TTinyexprReader() { te_free(FExpression); }
    TTinyexprReader(const TTinyexprReader&) = delete;
    TTinyexprReader& operator=(const TTinyexprReader&) = delete;

    void Compile(const TBenchExpression& Expression) {
        te_free(FExpression);
        // The tree keeps the addresses, not this array, so the array can be local. TE_FLAG_PURE
        // lets TinyExpr fold calls on constants while compiling: max(2, 3) becomes 3.
        const te_variable names[] = {
            {"x", &FInputs.x, TE_VARIABLE, nullptr},
            {"y", &FInputs.y, TE_VARIABLE, nullptr},
            {"t", &FInputs.t, TE_VARIABLE, nullptr},
            {"a", &FInputs.a, TE_VARIABLE, nullptr},
            {"b", &FInputs.b, TE_VARIABLE, nullptr},
            {"c", &FInputs.c, TE_VARIABLE, nullptr},
            {"d", &FInputs.d, TE_VARIABLE, nullptr},
            {"log2", reinterpret_cast<const void*>(&Log2), TE_FUNCTION1 | TE_FLAG_PURE, nullptr},
            {"max", reinterpret_cast<const void*>(&Max), TE_FUNCTION2 | TE_FLAG_PURE, nullptr},
            {"min", reinterpret_cast<const void*>(&Min), TE_FUNCTION2 | TE_FLAG_PURE, nullptr},
        };
        int error = 0;
        FExpression = te_compile(Expression.tinyexpr.c_str(), names,
                                 static_cast<int>(std::size(names)), &error);
        if (FExpression == nullptr)
            throw std::runtime_error("TinyExpr cannot compile " + Expression.tinyexpr);
    }
    // Overwrites the cells in place, so the next Read sees the new values without recompiling.
    void Set(const TInputs& V) { FInputs = V; }
    double Read() { return te_eval(FExpression); }

private:
    TInputs FInputs{1, 1, 1, 1, 1, 1, 1};
    // Must start null, because the constructor's Compile frees it first.
    te_expr* FExpression = nullptr;
};

}  // namespace

TEngine TinyexprEngine() { return EngineOf<TTinyexprReader>("tinyexpr"); }

}  // namespace sbs
