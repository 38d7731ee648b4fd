#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quenmar/block_read.h"
#include "quenmar/calc_step.h"
#include "quenmar/compile_limits.h"
#include "quenmar/exceptions.h"

namespace quenmar {

class TCustomParser;

namespace detail {
// The component's private parts, complete only inside the engine: the three name tables with
// the functions the parser added and the compile limits, and the compiled block behind its head.
struct TParserTables;
struct TParserTablesDelete {
    void operator()(TParserTables* Tables) const noexcept;
};
struct TStepBlockDelete {
    void operator()(TBlockHead* Block) const noexcept;
};
}  // namespace detail

// The names a compiled list reads, upper case, each once, in the order the list first reads them.
struct TNamesRead {
    std::vector<std::string> Variables;
    std::vector<std::string> Functions;
};

// A function a parser adds, of one or two extended values.
using TUserFunction1 = std::function<long double(long double)>;
using TUserFunction2 = std::function<long double(long double, long double)>;

// How a parser may call a function it adds. Pure: the function raises nothing and has no side
// effects, so the machine code may call it straight, as it calls the library's sine; Plain: every
// call goes through its step, in list order, as the random functions do.
enum class TFunctionKind : std::uint8_t { Plain, Pure };

// A compiled list taken out of its component (TCustomParser::TakeSteps). It reads the value cells
// of the variables it was compiled with, so the component must outlive it.
class TCompiledSteps {
public:
    TCompiledSteps() = default;
    // Runs the list as Value does (0 for an empty one), raising the same faults.
    double Evaluate() const { return FBlock ? EvaluateStepBlock(*FBlock) : 0.0; }

private:
    friend class TCustomParser;
    std::unique_ptr<detail::TBlockHead, detail::TStepBlockDelete> FBlock;
};

// One input of a bulk read: the variable Name takes Values[i] in row i.
struct TRowInput {
    std::string Name;
    const double* Values = nullptr;
};

// The class of the fault a row raised: the engine's five, or any other exception (from a
// routine a host registered).
enum class TFaultClass : std::uint8_t {
    InvalidOp,
    ZeroDivide,
    Overflow,
    DivByZero,
    IntOverflow,
    Other
};

// A row of a bulk read that faulted: the exception a single read of that row raises, its class
// and its message (what() for an exception that is no Exception).
struct TRowFault {
    std::size_t Row = 0;
    TFaultClass Class = TFaultClass::Other;
    std::string Message;
    std::exception_ptr Error;
};

// Called with the component and the error when a compile fails and a handler is assigned.
using TParserExceptionEvent = std::function<void(TCustomParser& Sender, const Exception& E)>;

// Holds an expression, compiles it when it is set and evaluates it on every read of Value. Keeps
// the variables and the two function tables. Not copyable: steps point into its fields.
class TCustomParser {
public:
    // Empty tables, nothing compiled, an empty expression, PascalNumberformat true.
    TCustomParser();
    // Frees the compiled list, the user variables' cells and the tables.
    virtual ~TCustomParser();
    TCustomParser(const TCustomParser&) = delete;
    TCustomParser& operator=(const TCustomParser&) = delete;

    // The text last set, also when compiling it failed.
    const std::string& Expression() const noexcept { return FExpression; }
    // Compiles Text; a compile error goes to OnParserError when assigned, else it is raised.
    void SetExpression(const std::string& Text) { CompileExpression(Text); }
    // Releases the old list, stores Text and compiles it (an empty text compiles nothing). The
    // compile errors ESyntaxError, EExpressionHasBlanks, EMissMatchingBracket, ETooManyNestings,
    // EExpressionTooComplex, EParserInternalError, and EOverflow or EInvalidOp from a number
    // literal, go to OnParserError when assigned, else they are raised; either way no list is left.
    void CompileExpression(const std::string& Text);

    // Runs the compiled list; 0 when nothing is compiled. Raises the arithmetic faults.
    long double Value() { return Evaluate(); }
    // Runs the compiled list and returns the last result, 0 when nothing is compiled. Raises
    // EInvalidOp, EZeroDivide, EOverflow, EDivByZero or EIntOverflow; the list stays usable.
    long double Evaluate() const { return EvaluateStepBlock(*FStepBlock); }

    // Whether number literals are read with "." (true) or with DecimalSeparator().
    bool PascalNumberformat() const noexcept { return FPascalNumberformat; }
    // Sets that choice; it takes effect at the next compile.
    void SetPascalNumberformat(bool Value) noexcept { FPascalNumberformat = Value; }

    // When reads turn to machine code (DefaultMachineCodeUse() at construction).
    TMachineCodeUse MachineCode() const noexcept { return FMachineCodeUse; }
    // Sets that choice for the compiled list and the later ones; Off frees the list's code.
    // Results and faults do not depend on it.
    void SetMachineCode(TMachineCodeUse Use) noexcept;

    TParserExceptionEvent OnParserError;

    // The limits of the next compiles (TCompileLimits() at construction: the worksheet's).
    const TCompileLimits& Limits() const noexcept;
    // Sets those limits; a raised nesting or per-level limit fails with the same messages when a
    // text passes it. Raises std::invalid_argument for a nesting or per-level limit below 1.
    // Takes effect at the next compile.
    void SetLimits(const TCompileLimits& Limits);

    // Adds a function of one argument (AddFunction1) or two (AddFunction2) under the upper-cased
    // Name, for the expressions compiled afterwards; Name is then looked up as the standard
    // functions' names are, in any case. Its value is rounded to double by the fault policy (a NaN
    // raises EInvalidOp, an infinity EOverflow unless an infinite argument carried it); what it
    // raises leaves the read of Value from its step, as a standard function's fault does. Raises
    // EBadName (message: the upper-cased name) for a name that is not an identifier or is the
    // operator word DIV or MOD, and EDuplicateName for a name a function or a variable has
    // already. A function stays as long as the parser; none is removed.
    void AddFunction1(const std::string& Name, TUserFunction1 Function,
                      TFunctionKind Kind = TFunctionKind::Plain);
    void AddFunction2(const std::string& Name, TUserFunction2 Function,
                      TFunctionKind Kind = TFunctionKind::Plain);

    // Stores Value, rounded to double, under the upper-cased Name, creating the variable when
    // needed, and returns its cell. Raises EBadName for a name that is not an identifier: its
    // message is the upper-cased name, or "Missing variable name" for an empty one.
    double* AssignVariable(const std::string& Name, long double Value);

    // The variables and functions the compiled list reads, in list order (a step reads its
    // operands before it calls its function); both empty when nothing is compiled. A compile
    // creates no variable, so every name here was in the tables when the text was set.
    TNamesRead NamesRead() const;

    // Frees the compiled list; Value then reads 0.
    void ReleaseSteps() noexcept;
    // Moves the compiled list out (Value then reads 0), for a host that keeps many lists compiled
    // against this component's variables. Raises only std::bad_alloc.
    TCompiledSteps TakeSteps();

    // The variables with their values, upper-case names in name order.
    std::vector<std::pair<std::string, double>> VariableValues() const;

    // Reads the compiled list once per row, as Rows reads of Value would after each input's
    // variable took its row's value, the other variables as they stand: Results[i] gets row i's
    // value rounded to double, or NaN when the row faults; each faulting row is appended to
    // Faults in row order, and the rows after it are read all the same. Values and faults are
    // bit for bit those of the single reads, machine code on or off. Threads above 1 splits the
    // rows among that many threads, each reading its own copy of the list and of the variables
    // (RND and RANDOM then draw in another order; while a TPrivateRandomSequence serves the caller,
    // a list that draws reads on the caller's thread alone). The input variables get their values back
    // afterwards. Allocates nothing for a row that does not fault; a faulting row costs its
    // exception. An input whose name is no variable is read by no step. Raises only std::bad_alloc.
    void ReadRows(const std::vector<TRowInput>& Inputs, std::size_t Rows, double* Results,
                  std::vector<TRowFault>& Faults, unsigned Threads = 1);

    // The upper-case names of the variables the compiled list reads, in name order.
    std::vector<std::string> VariablesRead() const;
    // Whether the compiled list calls RND or RANDOM, whose draws advance the process's one
    // random sequence.
    bool DrawsRandomNumbers() const noexcept;

    // The variable table, name to value cell.
    const TVariableTable& Variables() const noexcept { return FVariables; }
    // The one-argument function table.
    const TFunctionTable& Functions1() const noexcept { return FFunctions1; }
    // The two-argument function table.
    const TFunctionTable& Functions2() const noexcept { return FFunctions2; }
    // The first step of the compiled list, nullptr when there is none.
    PCalcStep Steps() const noexcept { return FSteps; }

protected:
    // The storage of the eight predefined variables, in the order A, B, C, D, E, X, Y, T; these
    // fields are the variables' value cells.
    double FA = 0, FB = 0, FC = 0, FD = 0, FE = 0, FX = 0, FY = 0, FT = 0;
    std::string FExpression;
    bool FPascalNumberformat = true;
    TMachineCodeUse FMachineCodeUse = DefaultMachineCodeUse();
    // The tables live in FTables; the three fields name them.
    std::unique_ptr<detail::TParserTables, detail::TParserTablesDelete> FTables;
    TVariableTable& FVariables;
    PCalcStep FSteps = nullptr;
    // The compiled list after binding, moved into one block (never null); FSteps points at its
    // first step.
    std::unique_ptr<detail::TBlockHead, detail::TStepBlockDelete> FStepBlock;
    TFunctionTable& FFunctions1;
    TFunctionTable& FFunctions2;

    // The storage field of a one-letter predefined name, nullptr for any other name.
    double* PredefinedCell(const std::string& UpperName) noexcept;

private:
    void ReleaseVariables() noexcept;
    void AddFunction(const std::string& Name, int Arity, TUserFunction1 One, TUserFunction2 Two,
                     TFunctionKind Kind);

    // The value cells of the variables made by AssignVariable, in blocks: a cell never moves,
    // and a worksheet of many names costs a few allocations instead of one per name.
    std::deque<double> FVariableCells;
};

// The parser component with the predefined variables A, B, C, D, E, X, Y, T in its table and the
// standard functions registered.
class TParser : public TCustomParser {
public:
    // Puts A, B, C, D, E, X, Y, T (all 0) in the variable table and registers the standard
    // functions.
    TParser();

    // Read and write the predefined variables' cells directly.
    double A() const noexcept { return FA; }
    double B() const noexcept { return FB; }
    double C() const noexcept { return FC; }
    double D() const noexcept { return FD; }
    double E() const noexcept { return FE; }
    double X() const noexcept { return FX; }
    double Y() const noexcept { return FY; }
    double T() const noexcept { return FT; }
    void SetA(double Value) noexcept { FA = Value; }
    void SetB(double Value) noexcept { FB = Value; }
    void SetC(double Value) noexcept { FC = Value; }
    void SetD(double Value) noexcept { FD = Value; }
    void SetE(double Value) noexcept { FE = Value; }
    void SetX(double Value) noexcept { FX = Value; }
    void SetY(double Value) noexcept { FY = Value; }
    void SetT(double Value) noexcept { FT = Value; }
};

}  // namespace quenmar
