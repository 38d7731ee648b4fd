#include "quenmar/worksheet/plot_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "quenmar/exceptions.h"
#include "quenmar/functions.h"

namespace quenmar {

TPlotStart PlotStartOf(const TCustomParser& Parser) {
    return {Parser.VariableValues(), quenmar::RandomSeed()};
}

TLineSampler::TLineSampler(const std::string& Expression, const TPlotStart& Start,
                           const std::string& Variable)
    : FParser(std::make_unique<TParser>()) {
    for (const auto& [name, value] : Start.Variables) FParser->AssignVariable(name, value);
    // Its value plays no part: every read sets it.
    FParser->AssignVariable(Variable, 0);
    FParser->SetExpression(Expression);
    FDrawsRandomNumbers = FParser->DrawsRandomNumbers();
    FRandomSeed = Start.RandomSeed;
    FVariable = Variable;
}

TLineSampler::~TLineSampler() = default;
TLineSampler::TLineSampler(TLineSampler&&) noexcept = default;
TLineSampler& TLineSampler::operator=(TLineSampler&&) noexcept = default;

std::vector<std::string> TLineSampler::NamesRead() const { return FParser->VariablesRead(); }

namespace {

// The index of Message among Curve's messages, added when new.
std::uint8_t MessageIndex(TCurve& Curve, const std::string& Message) {
    const auto found = std::find(Curve.Messages.begin(), Curve.Messages.end(), Message);
    if (found != Curve.Messages.end())
        return static_cast<std::uint8_t>(found - Curve.Messages.begin());
    Curve.Messages.push_back(Message);
    return static_cast<std::uint8_t>(Curve.Messages.size() - 1);
}

void AppendRow(TCurve& Curve, double X, double Y, TRowKind Kind, std::uint8_t Fault = 0) {
    Curve.X.push_back(X);
    Curve.Y.push_back(Y);
    Curve.Kind.push_back(Kind);
    Curve.FaultIndex.push_back(Fault);
}

}  // namespace

void TLineSampler::Read(std::span<const double> X, TCurve& Curve) {
    const std::size_t first = Curve.Size();
    Curve.X.insert(Curve.X.end(), X.begin(), X.end());
    Curve.Y.resize(first + X.size());
    Curve.Kind.resize(first + X.size(), TRowKind::Value);
    Curve.FaultIndex.resize(first + X.size(), 0);
    FFaults.clear();
    {
        // The copy of the sequence lives on this thread only, so the rows are read here, on one
        // thread: another thread would draw from the process's sequence.
        TPrivateRandomSequence random(FRandomSeed);
        FParser->ReadRows({{FVariable, X.data()}}, X.size(), Curve.Y.data() + first, FFaults,
                          /*Threads=*/1);
        FRandomSeed = random.Seed();
    }
    for (const TRowFault& fault : FFaults) {
        Curve.Kind[first + fault.Row] = TRowKind::Fault;
        Curve.FaultIndex[first + fault.Row] = MessageIndex(Curve, fault.Message);
    }
}

TValueRange AutomaticValueRange(const std::vector<TCurve>& Curves) {
    std::vector<double> values;
    for (const TCurve& curve : Curves)
        for (const double y : curve.Y)
            if (std::isfinite(y)) values.push_back(y);
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    double low = values.front(), high = values.back();
    // Near a pole a few rows reach far beyond the rest; a range that showed them would flatten
    // the whole curve, so the tails beyond three times the middle 96 % are left out.
    const double p2 = values[values.size() / 50],
                 p98 = values[values.size() - 1 - values.size() / 50];
    if (const double spread = p98 - p2; spread > 0) {
        low = std::max(low, p2 - 3 * spread);
        high = std::min(high, p98 + 3 * spread);
    }
    if (high - low <= std::abs(high) * 1e-12) {
        const double half = high == 0 ? 1 : std::abs(high) * 0.1;
        return {low - half, high + half};
    }
    const double margin = (high - low) * 0.05;
    return {low - margin, high + margin};
}

namespace {

constexpr int kRefinementDepth = 8;
constexpr std::size_t kRowsPerColumn = 16;
// A row this far off the straight line through its neighbours shows as a corner.
constexpr double kBendPixels = 0.5;

// Whether both values lie beyond the same edge of the view, where no change can be seen.
bool BothOutside(double A, double B, const TValueRange& Values) {
    return (A > Values.To && B > Values.To) || (A < Values.From && B < Values.From);
}

// How far, in pixel rows, row I lies from the straight line through its neighbours: 0 for a
// first or last row, a row beside a fault, and a line that is straight where it is drawn.
double Bend(const TCurve& Curve, std::size_t I, const TValueRange& Values, double PixelsPerValue) {
    if (I == 0 || I + 1 >= Curve.Size()) return 0;
    for (std::size_t j = I - 1; j <= I + 1; ++j)
        if (Curve.Kind[j] != TRowKind::Value || !std::isfinite(Curve.Y[j])) return 0;
    const double x0 = Curve.X[I - 1], x1 = Curve.X[I], x2 = Curve.X[I + 1];
    const double y0 = Curve.Y[I - 1], y1 = Curve.Y[I], y2 = Curve.Y[I + 1];
    if (BothOutside(y0, y1, Values) && BothOutside(y1, y2, Values)) return 0;
    const double straight = y0 + (y2 - y0) * ((x1 - x0) / (x2 - x0));
    return std::abs(y1 - straight) * PixelsPerValue;
}

// How strongly the interval between rows I and I + 1 asks to be halved: 0 not at all, else the
// bend of the curve at its ends in pixel rows; the edge between a value and a fault, or a
// finite value and an infinite one, counts as a whole view.
double Urgency(const TCurve& Curve, std::size_t I, const TValueRange& Values, double PixelsPerValue,
               double Rows) {
    const double xa = Curve.X[I], xb = Curve.X[I + 1];
    const double middle = xa + (xb - xa) / 2;
    if (!(middle > xa && middle < xb)) return 0;
    const bool faultA = Curve.Kind[I] != TRowKind::Value;
    const bool faultB = Curve.Kind[I + 1] != TRowKind::Value;
    if (faultA || faultB) return faultA == faultB ? 0 : Rows;
    const double ya = Curve.Y[I], yb = Curve.Y[I + 1];
    if (std::isinf(ya) || std::isinf(yb)) return ya == yb ? 0 : Rows;
    const double bend = std::max(Bend(Curve, I, Values, PixelsPerValue),
                                 Bend(Curve, I + 1, Values, PixelsPerValue));
    return bend > kBendPixels ? bend : 0;
}

// Puts the rows of Curve in increasing X, marking the rows from First on as new in Fresh.
void SortRows(TCurve& Curve, std::size_t First, std::vector<bool>& Fresh) {
    std::vector<std::size_t> order(Curve.Size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return Curve.X[a] < Curve.X[b]; });
    TCurve sorted;
    sorted.Messages = std::move(Curve.Messages);
    Fresh.assign(order.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t from = order[i];
        AppendRow(sorted, Curve.X[from], Curve.Y[from], Curve.Kind[from], Curve.FaultIndex[from]);
        Fresh[i] = from >= First;
    }
    Curve = std::move(sorted);
}

bool Abandoned(const std::atomic<bool>* Abandon) {
    return Abandon && Abandon->load(std::memory_order_relaxed);
}

// Halves the intervals where the curve bends by more than half a pixel or meets a fault, pass by
// pass, the most urgent first while the row budget lasts; then cuts what still jumps across the
// whole view.
bool Refine(TLineSampler& Line, TCurve& Curve, const TSampling& Sampling, const TValueRange& Values,
            const std::atomic<bool>* Abandon) {
    const double rows = std::max(Sampling.Rows, 1);
    const double pixelsPerValue = rows / (Values.To - Values.From);
    const std::size_t budget = kRowsPerColumn * (static_cast<std::size_t>(Sampling.Columns) + 1);
    std::vector<bool> fresh(Curve.Size(), true);
    std::vector<std::pair<double, double>> wanted;  // urgency, middle
    std::vector<double> middles;
    for (int depth = 0; depth < kRefinementDepth && Curve.Size() < budget; ++depth) {
        if (Abandoned(Abandon)) return false;
        wanted.clear();
        for (std::size_t i = 0; i + 1 < Curve.Size(); ++i) {
            // A new row changes the bends of its neighbours, so intervals within one row of it
            // are judged again.
            const std::size_t last = std::min(i + 2, Curve.Size() - 1);
            bool near = false;
            for (std::size_t j = i == 0 ? 0 : i - 1; j <= last; ++j) near = near || fresh[j];
            if (!near) continue;
            const double urgency = Urgency(Curve, i, Values, pixelsPerValue, rows);
            if (urgency > 0)
                wanted.emplace_back(urgency, Curve.X[i] + (Curve.X[i + 1] - Curve.X[i]) / 2);
        }
        if (wanted.empty()) break;
        const std::size_t room = budget - Curve.Size();
        if (wanted.size() > room) {
            std::nth_element(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(room),
                             wanted.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            wanted.resize(room);
        }
        middles.clear();
        for (const auto& [urgency, middle] : wanted) middles.push_back(middle);
        std::sort(middles.begin(), middles.end());
        const std::size_t first = Curve.Size();
        Line.Read(middles, Curve);
        SortRows(Curve, first, fresh);
    }
    std::vector<double> breaks;
    for (std::size_t i = 0; i + 1 < Curve.Size(); ++i) {
        if (Curve.Kind[i] != TRowKind::Value || Curve.Kind[i + 1] != TRowKind::Value) continue;
        const double ya = Curve.Y[i], yb = Curve.Y[i + 1];
        if (!std::isfinite(ya) || !std::isfinite(yb)) continue;
        if (BothOutside(ya, yb, Values)) continue;
        if (std::abs(yb - ya) * pixelsPerValue > rows)
            breaks.push_back(Curve.X[i] + (Curve.X[i + 1] - Curve.X[i]) / 2);
    }
    if (!breaks.empty()) {
        const std::size_t first = Curve.Size();
        for (const double x : breaks)
            AppendRow(Curve, x, std::numeric_limits<double>::quiet_NaN(), TRowKind::Break);
        SortRows(Curve, first, fresh);
    }
    return true;
}

}  // namespace

std::optional<TPlotSamples> SampleLines(std::vector<TLineSampler>& Lines, const TSampling& Sampling,
                                        const std::atomic<bool>* Abandon) {
    const int columns = std::max(Sampling.Columns, 1);
    std::vector<double> grid(static_cast<std::size_t>(columns) + 1);
    const double width = Sampling.To - Sampling.From;
    // Multiplying before dividing keeps round grid points exact (-10 + 20*1100/2000 is 1).
    for (int i = 0; i < columns; ++i)
        grid[static_cast<std::size_t>(i)] = Sampling.From + width * i / columns;
    grid.back() = Sampling.To;

    TPlotSamples samples;
    samples.Curves.resize(Lines.size());
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (Abandoned(Abandon)) return std::nullopt;
        Lines[i].Read(grid, samples.Curves[i]);
        samples.Curves[i].Scattered = Lines[i].DrawsRandomNumbers();
    }
    samples.Values = Sampling.Values ? *Sampling.Values : AutomaticValueRange(samples.Curves);
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        // Halving an interval of draws finds only more noise: the budget would go on chasing it.
        if (samples.Curves[i].Scattered) continue;
        if (!Refine(Lines[i], samples.Curves[i], Sampling, samples.Values, Abandon))
            return std::nullopt;
    }
    return samples;
}

std::optional<TPlotSamples> SampleFormulas(const std::vector<std::string>& Formulas,
                                           const TPlotStart& Start, const std::string& Variable,
                                           const TSampling& Sampling,
                                           const std::atomic<bool>* Abandon) {
    std::vector<TLineSampler> lines;
    std::vector<std::string> errors(Formulas.size());
    std::vector<std::size_t> lineOf(Formulas.size(), Formulas.size());
    for (std::size_t i = 0; i < Formulas.size(); ++i) {
        try {
            lines.emplace_back(Formulas[i], Start, Variable);
            lineOf[i] = lines.size() - 1;
        } catch (const Exception& error) {
            errors[i] = error.Message;
        }
    }
    std::optional<TPlotSamples> read = SampleLines(lines, Sampling, Abandon);
    if (!read) return std::nullopt;
    TPlotSamples samples;
    samples.Values = read->Values;
    samples.Curves.resize(Formulas.size());
    for (std::size_t i = 0; i < Formulas.size(); ++i) {
        if (lineOf[i] < lines.size())
            samples.Curves[i] = std::move(read->Curves[lineOf[i]]);
        else
            samples.Curves[i].Error = errors[i];
    }
    return samples;
}

std::vector<std::string> NamesReadBy(const std::vector<std::string>& Formulas,
                                     const TPlotStart& Start) {
    std::vector<std::string> names;
    for (const std::string& formula : Formulas) {
        try {
            for (std::string& name : TLineSampler(formula, Start, "X").NamesRead())
                names.push_back(std::move(name));
        } catch (const Exception&) {
            // A formula that does not compile reads nothing.
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace quenmar
