#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "quenmar/parser.h"

namespace quenmar {

// A parser's variables by name and value, copied so that sampling reads them without touching
// the parser they came from.
using TVariableValues = std::vector<std::pair<std::string, double>>;

// Where a plot starts: copies of the variables as the last Compute left them and of the random
// sequence's seed, so that sampling changes neither.
struct TPlotStart {
    TVariableValues Variables;
    std::uint32_t RandomSeed = 0;
};
// The start a plot takes from Parser (variables in name order) and the process's random
// sequence now.
TPlotStart PlotStartOf(const TCustomParser& Parser);

// What a row of a curve holds besides its value.
enum class TRowKind : std::uint8_t {
    Value,  // the read gave Y
    Fault,  // the read raised; Y is NaN and the message is kept
    Break,  // no read: the curve jumps across the whole view here, so it is cut
};

// One curve: samples in increasing X. Y is NaN where the row faulted or the curve breaks.
struct TCurve {
    std::vector<double> X, Y;
    std::vector<TRowKind> Kind;
    // Per row the index of its fault's message in Messages; meaningful where Kind is Fault.
    std::vector<std::uint8_t> FaultIndex;
    std::vector<std::string> Messages;
    // Why the formula has no rows: its compile error.
    std::string Error;
    // The formula draws random numbers: each row is a draw of its own, so the rows are points,
    // not a line through them.
    bool Scattered = false;

    std::size_t Size() const noexcept { return X.size(); }
    // The fault message of row I, which must be a Fault row.
    const std::string& FaultMessage(std::size_t I) const { return Messages[FaultIndex[I]]; }
};

// One formula read for many values of one variable, in a parser of its own that holds a copy of
// the worksheet's variables, and drawing RND and RANDOM from a copy of the random sequence of
// its own: the worksheet's parser, variables and random sequence stay untouched.
class TLineSampler {
public:
    // Compiles Expression over Start's variables, with Variable (created at 0 when missing) as
    // the one that changes; its random draws start at Start's seed. Raises the compile errors of
    // TCustomParser::CompileExpression, and EBadName for a variable name that is not an
    // identifier.
    TLineSampler(const std::string& Expression, const TPlotStart& Start,
                 const std::string& Variable);
    ~TLineSampler();
    TLineSampler(TLineSampler&&) noexcept;
    TLineSampler& operator=(TLineSampler&&) noexcept;

    // The upper-cased names of the variables the formula reads, in name order.
    std::vector<std::string> NamesRead() const;
    // Whether the formula calls RND or RANDOM.
    bool DrawsRandomNumbers() const noexcept { return FDrawsRandomNumbers; }
    // Where the line's copy of the random sequence stands after its draws so far.
    std::uint32_t RandomSeed() const noexcept { return FRandomSeed; }

    // Reads the formula at every X into Curve (appended), faults as Fault rows, on the calling
    // thread alone; random draws go on from where the line's last read left its sequence.
    void Read(std::span<const double> X, TCurve& Curve);

private:
    std::unique_ptr<TParser> FParser;
    std::string FVariable;
    std::vector<TRowFault> FFaults;
    bool FDrawsRandomNumbers = false;
    std::uint32_t FRandomSeed = 0;
};

// A value interval, From < To.
struct TValueRange {
    double From = -1, To = 1;
};

// Where and how finely to sample: the variable from From to To over Columns pixel columns, the
// values over Rows pixel rows of the range Values, or of a range chosen from the samples.
struct TSampling {
    double From = -10, To = 10;
    int Columns = 800, Rows = 600;
    std::optional<TValueRange> Values;
};

struct TPlotSamples {
    std::vector<TCurve> Curves;
    // The value range the curves were refined for: TSampling::Values, or the automatic one.
    TValueRange Values;
};

// A value range that shows the finite values of Curves, leaving out the far tails near poles.
TValueRange AutomaticValueRange(const std::vector<TCurve>& Curves);

// Samples every line: one row per pixel column boundary, then more rows where a curve bends by
// more than half a pixel row or meets a fault, up to a fixed depth; an interval that
// still jumps across the whole view then is cut by a Break row. A line that draws random numbers
// gets the column edges alone, as a Scattered curve: its neighbouring rows differ by chance, so
// bends and jumps say nothing there. Returns nothing when Abandon (when given) turns true on the
// way.
std::optional<TPlotSamples> SampleLines(std::vector<TLineSampler>& Lines, const TSampling& Sampling,
                                        const std::atomic<bool>* Abandon = nullptr);

// Samples each of Formulas over Variable from Start, as SampleLines does; a formula that does
// not compile gets a curve without rows whose Error says why. Returns nothing when abandoned.
std::optional<TPlotSamples> SampleFormulas(const std::vector<std::string>& Formulas,
                                           const TPlotStart& Start, const std::string& Variable,
                                           const TSampling& Sampling,
                                           const std::atomic<bool>* Abandon = nullptr);

// The names the formulas that compile read, in name order, each once.
std::vector<std::string> NamesReadBy(const std::vector<std::string>& Formulas,
                                     const TPlotStart& Start);

}  // namespace quenmar
