// Sampling a formula for the plot: the rows, gaps at faults, refinement, ranges, lines that draw
// random numbers, and that the worksheet's variables and random sequence stay as they were.
#include "quenmar/worksheet/plot_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quenmar/functions.h"
#include "quenmar/parser.h"
#include "quenmar/worksheet/compute.h"

using namespace quenmar;

namespace {

// Samples formulas into curves and checks their rows, each with an X, a Y and a kind: value, fault
// or break. PlotStartOf copies the variables and the random seed from a worksheet's parser, a
// TLineSampler compiles one formula against that copy, and SampleLines reads the samplers over a
// TSampling view and returns the curves with their value range. SampleFormulas does both steps
// from formula texts. The random seed is shared by the whole process, so the code here that sets
// it puts the old one back.
TSampling Over(double From, double To, int Columns = 800, int Rows = 600) {
    return {From, To, Columns, Rows, std::nullopt};
}

// Samples one formula over X with the given view.
TPlotSamples SampleOne(const std::string& Formula, TSampling Sampling, const TPlotStart& Start = {},
                       const std::string& Variable = "X") {
    std::vector<TLineSampler> lines;
    lines.emplace_back(Formula, Start, Variable);
    auto samples = SampleLines(lines, Sampling);
    EXPECT_TRUE(samples.has_value());
    return std::move(*samples);
}

std::size_t RowsWithin(const TCurve& Curve, double From, double To) {
    return static_cast<std::size_t>(std::count_if(Curve.X.begin(), Curve.X.end(),
                                                  [&](double x) { return x >= From && x <= To; }));
}

// The largest jump between neighbouring value rows inside the view, in pixel rows.
double LargestDrawnJump(const TCurve& Curve, const TPlotSamples& Samples, int Rows) {
    // With 400 rows over a range of 10, one unit of value is 40 pixel rows.
    const double perValue = Rows / (Samples.Values.To - Samples.Values.From);
    double largest = 0;
    // The size is unsigned, so comparing i + 1 with it keeps an empty curve from wrapping round as
    // Size() - 1 would.
    for (std::size_t i = 0; i + 1 < Curve.Size(); ++i) {
        // A fault or break row on either side means that no line is drawn between the two.
        if (Curve.Kind[i] != TRowKind::Value || Curve.Kind[i + 1] != TRowKind::Value) continue;
        const double a = std::clamp(Curve.Y[i], Samples.Values.From, Samples.Values.To);
        const double b = std::clamp(Curve.Y[i + 1], Samples.Values.From, Samples.Values.To);
        largest = std::max(largest, std::abs(a - b) * perValue);
    }
    return largest;
}

}  // namespace

TEST(FormulaOfLine, TakesWhatComputeReads) {
    const struct {
        const char* line;
        const char* formula;
    } cases[] = {
        {"y = x^3 - 2*x + 1 : 5", "x^3-2*x+1"},
        {"sin(x)/x", "sin(x)/x"},
        {"  / a comment = 2", ""},
        {" \t ", ""},
        {"a=b=c", "b=c"},
        {"x*2 : 4", "x*2"},
    };
    // The old result goes, then what stands up to the first equals sign, and the blanks. "a=b=c"
    // thus gives "b=c", just what Compute would try to evaluate.
    for (const auto& c : cases) EXPECT_EQ(FormulaOfLine(c.line), c.formula) << c.line;
}

TEST(PlotSampler, HasARowAtEveryColumnEdgeInIncreasingOrder) {
    const TPlotSamples samples = SampleOne("x*x", Over(-3, 5, 400, 300));
    const TCurve& curve = samples.Curves.at(0);
    EXPECT_EQ(curve.X.front(), -3);
    EXPECT_EQ(curve.X.back(), 5);
    EXPECT_TRUE(std::is_sorted(curve.X.begin(), curve.X.end()));
    for (int column = 0; column <= 400; ++column) {
        // The search is for the exact double, so the edge is computed from the column's number;
        // adding up steps of 0.02 would drift away from it. Refined rows may lie between the
        // edges.
        const double edge = -3 + 8.0 * column / 400;
        EXPECT_TRUE(std::binary_search(curve.X.begin(), curve.X.end(), edge)) << edge;
    }
    for (std::size_t i = 0; i < curve.Size(); ++i) {
        ASSERT_EQ(curve.Kind[i], TRowKind::Value);
        EXPECT_EQ(curve.Y[i], curve.X[i] * curve.X[i]);
    }
}

TEST(PlotSampler, FaultingRowsAreGapsThatKeepTheirMessage) {
    const struct {
        const char* formula;
        double from, to;
        double faultAt;
        const char* message;
    } cases[] = {
        {"1/(x-1)", -10, 10, 1, "Floating point division by zero"},
        {"sqrt(x)", -1, 1, -0.5, "Invalid floating point operation"},
        {"1divx", -3, 3, 0, "Division by zero"},
        {"ln(x)", -2, 2, 0, "Floating point division by zero"},
    };
    for (const auto& c : cases) {
        // With 2000 columns each faultAt lies on a column edge, such as -10 + 20*1100/2000 = 1, so
        // there is a row at exactly that X.
        const TPlotSamples samples = SampleOne(c.formula, Over(c.from, c.to, 2000, 500));
        const TCurve& curve = samples.Curves.at(0);
        const auto row =
            std::lower_bound(curve.X.begin(), curve.X.end(), c.faultAt) - curve.X.begin();
        ASSERT_EQ(curve.X[row], c.faultAt) << c.formula;
        ASSERT_EQ(curve.Kind[row], TRowKind::Fault) << c.formula;
        EXPECT_TRUE(std::isnan(curve.Y[row]));
        EXPECT_EQ(curve.FaultMessage(row), c.message) << c.formula;
    }
}

TEST(PlotSampler, LocatesTheEdgeOfAGapFinerThanAColumn) {
    const TPlotSamples samples = SampleOne("sqrt(x-0.123)", Over(-1, 1, 200, 200));
    const TCurve& curve = samples.Curves.at(0);
    // A column is 0.01 wide here and 0.123 lies inside the one from 0.12 to 0.13, so column edges
    // alone would place the gap's end no closer than a column. The last fault and the first value
    // must close in to less than 0.0001.
    const auto firstValue =
        std::find(curve.Kind.begin(), curve.Kind.end(), TRowKind::Value) - curve.Kind.begin();
    ASSERT_GT(firstValue, 0);
    EXPECT_EQ(curve.Kind[firstValue - 1], TRowKind::Fault);
    const double column = 2.0 / 200;
    EXPECT_LT(curve.X[firstValue] - curve.X[firstValue - 1], column / 100);
    EXPECT_GE(curve.X[firstValue], 0.123);
}

TEST(PlotSampler, NeverDrawsALineAcrossAPole) {
    for (const char* formula : {"1/(x-1)", "1/(x-0.7071)", "tan(x)", "-1/(x+2)^3"}) {
        const TPlotSamples samples = SampleOne(formula, Over(-10, 10, 800, 400));
        EXPECT_LE(LargestDrawnJump(samples.Curves.at(0), samples, 400), 400) << formula;
    }
    // A pole between two rows that both read: the curve is cut there.
    const TPlotSamples samples = SampleOne("1/(x-0.7071)", Over(-10, 10, 800, 400));
    // Columns are 0.025 wide, so the rows at 0.7 and 0.725 read about -141 and 56 and neither
    // faults. It takes a Break row to keep the two sides from being joined.
    const TCurve& curve = samples.Curves.at(0);
    EXPECT_NE(std::find(curve.Kind.begin(), curve.Kind.end(), TRowKind::Break), curve.Kind.end());
}

TEST(PlotSampler, RefinesWhereTheCurveBendsAndNowhereElse) {
    const TSampling sampling = Over(-1, 1, 200, 300);
    const TCurve bend = SampleOne("arctan(1000*(x-0.3))", sampling).Curves.at(0);
    // Both windows are 0.02 wide. In the first the arctangent climbs from about -1.47 to 1.47, in
    // the second it is nearly flat, so the ratio shows where the extra rows went.
    EXPECT_GT(RowsWithin(bend, 0.29, 0.31), 10 * RowsWithin(bend, 0.89, 0.91));
    // A straight line needs no more rows than the column edges, however steep.
    for (const char* formula : {"x", "-5000*x+3", "7"})
        EXPECT_EQ(SampleOne(formula, sampling).Curves.at(0).Size(), 201u) << formula;
}

TEST(PlotSampler, KeepsWithinItsRowBudget) {
    const TCurve curve = SampleOne("sin(1/x)", Over(-1, 1, 100, 100)).Curves.at(0);
    // The curve swings ever faster towards X = 0, so refinement would find no natural end there.
    // 100 columns have 101 edges, and the limit is 16*101+101 = 1717 rows.
    EXPECT_LE(curve.Size(), 16u * 101 + 101);
    EXPECT_GT(curve.Size(), 101u);
}

TEST(PlotSampler, ValueRangeIsTheGivenOneOrFitsTheCurve) {
    const TPlotSamples given = SampleOne("sin(x)", {-10, 10, 800, 600, TValueRange{-0.5, 2}});
    EXPECT_EQ(given.Values.From, -0.5);
    EXPECT_EQ(given.Values.To, 2);

    const TPlotSamples sine = SampleOne("sin(x)", Over(-10, 10));
    EXPECT_LT(sine.Values.From, -0.99);
    EXPECT_GT(sine.Values.From, -1.2);
    EXPECT_GT(sine.Values.To, 0.99);
    EXPECT_LT(sine.Values.To, 1.2);

    // Near a pole the far tails stay out of the automatic range, the curve's body stays in.
    const TPlotSamples pole = SampleOne("1/(x-1)", Over(-10, 10, 2000));
    // Columns are 0.01 wide, so the rows at 0.99 and 1.01 read about -100 and 100; a range from
    // plain minimum to maximum would flatten the rest of the curve.
    EXPECT_LT(pole.Values.To, 100);
    EXPECT_GT(pole.Values.To, 1);
    EXPECT_LT(pole.Values.From, -1);

    // A constant has no spread and a curve of faults has no values; both still need a range wider
    // than zero, because scaling to pixel rows divides by it, as LargestDrawnJump does.
    const TPlotSamples constant = SampleOne("3", Over(-10, 10));
    EXPECT_LT(constant.Values.From, 3);
    EXPECT_GT(constant.Values.To, 3);
    const TPlotSamples faults = SampleOne("ln(-1-x*x)", Over(-10, 10));
    EXPECT_LT(faults.Values.From, faults.Values.To);
}

TEST(PlotSampler, ReadsTheOtherVariablesFromACopyAndLeavesTheParserAlone) {
    TParser worksheet;
    std::vector<std::string> lines = {"k=3", "x=5", "r=x*k"};
    ComputeWorksheet(lines, worksheet, '.');
    const TPlotStart start = PlotStartOf(worksheet);

    // Over X the line reads K as the worksheet left it; over K it reads X.
    const TCurve overX = SampleOne("k*x+r", Over(0, 2, 2), start).Curves.at(0);
    // The worksheet left K at 3 and R at 15, and two columns give the rows X = 0, 1 and 2: 3*1+15
    // = 18. The worksheet's own X of 5 gives way to the sampled values.
    EXPECT_EQ(overX.Y, (std::vector<double>{15, 18, 21}));
    const TCurve overK = SampleOne("k*x", Over(0, 2, 2), start, "K").Curves.at(0);
    EXPECT_EQ(overK.Y, (std::vector<double>{0, 5, 10}));

    EXPECT_EQ(worksheet.X(), 5);
    EXPECT_EQ(PlotStartOf(worksheet).Variables, start.Variables);
    // Variables that the lines did not assign are in the copy too, at 0; K and R were added by
    // their assignments.
    const TVariableValues expected = {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0},
                                      {"K", 3}, {"R", 15}, {"T", 0}, {"X", 5}, {"Y", 0}};
    EXPECT_EQ(start.Variables, expected);
}

// The values single reads of Formula at every X give (NaN where a read faults), drawing from the
// process's sequence started at Seed; the sequence is put back as it was.
std::vector<double> SingleReads(const std::string& Formula, const std::vector<double>& X,
                                std::uint32_t Seed) {
    const std::uint32_t before = RandomSeed();
    SetRandomSeed(Seed);
    TParser parser;
    parser.SetExpression(Formula);
    std::vector<double> values;
    for (const double x : X) {
        parser.SetX(x);
        try {
            values.push_back(static_cast<double>(parser.Value()));
        } catch (const Exception&) {
            // The sequence is not reset after a fault, so draws made before it stay used up and
            // later rows keep their place.
            values.push_back(std::nan(""));
        }
    }
    SetRandomSeed(before);
    return values;
}

TEST(PlotSampler, ALineThatDrawsRandomNumbersIsAScatterOfDrawsFromTheStartsSeed) {
    // The third formula faults when its draw is below 0.5, so its scatter mixes values and gaps.
    for (const char* formula : {"rnd(x*10)", "x+random(0)", "sqrt(random(0)-0.5)*x"}) {
        const TPlotStart start{.Variables = {}, .RandomSeed = 12345};
        const TPlotSamples samples = SampleOne(formula, Over(-10, 10, 200, 150), start);
        const TCurve& curve = samples.Curves.at(0);
        EXPECT_TRUE(curve.Scattered) << formula;
        EXPECT_EQ(curve.Error, "") << formula;
        // The column edges alone: no rows chasing the noise, no breaks between draws.
        ASSERT_EQ(curve.Size(), 201u) << formula;
        EXPECT_EQ(std::count(curve.Kind.begin(), curve.Kind.end(), TRowKind::Break), 0);
        // Row by row the draws Compute would make if its sequence stood at the start's seed.
        const std::vector<double> expected = SingleReads(formula, curve.X, start.RandomSeed);
        for (std::size_t i = 0; i < curve.Size(); ++i) {
            if (std::isnan(expected[i])) {
                EXPECT_EQ(curve.Kind[i], TRowKind::Fault) << formula << " at " << curve.X[i];
            } else {
                EXPECT_EQ(curve.Y[i], expected[i]) << formula << " at " << curve.X[i];
            }
        }
        // Draws, not one value repeated: the values off the line through X spread.
        std::set<double> spread;
        // For x+random(0), Y minus X leaves the draw itself; without the subtraction the rising X
        // would spread the values even if one draw were repeated.
        for (std::size_t i = 0; i < curve.Size(); ++i)
            if (curve.Kind[i] == TRowKind::Value) spread.insert(curve.Y[i] - curve.X[i]);
        EXPECT_GT(spread.size(), 50u) << formula;
    }
    // A line that draws nothing is a line, as before.
    EXPECT_FALSE(SampleOne("x*x", Over(-1, 1, 10, 10)).Curves.at(0).Scattered);
}

TEST(PlotSampler, ALinesReadsGoOnWithItsOwnCopyOfTheSequence) {
    TLineSampler line("random(0)", TPlotStart{.Variables = {}, .RandomSeed = 99}, "X");
    const std::vector<double> x(5, 0.0);
    TCurve first, second;
    line.Read(x, first);
    line.Read(x, second);
    const std::vector<double> ten = SingleReads("random(0)", std::vector<double>(10, 0.0), 99);
    EXPECT_EQ(first.Y, std::vector<double>(ten.begin(), ten.begin() + 5));
    EXPECT_EQ(second.Y, std::vector<double>(ten.begin() + 5, ten.end()));
    // A random(0) draw is the seed divided by 2^32, so multiplying the tenth draw by 4294967296
    // gives the seed at which the sampler must now stand.
    EXPECT_EQ(line.RandomSeed(), static_cast<std::uint32_t>(ten.back() * 4294967296.0));
}

TEST(PlotSampler, PlottingRandomLinesLeavesTheNextComputeAsItWouldBe) {
    const std::vector<std::string> worksheet = {"a=rnd(1000)", "b=random(0)+a", "rnd(a)"};
    const auto compute = [&](TParser& Parser) {
        std::vector<std::string> lines = worksheet;
        ComputeWorksheet(lines, Parser, '.');
        return lines;
    };
    const std::vector<std::string> formulas = {"rnd(x*10)", "x+random(0)", "x*a"};
    // Wide enough that a read split among threads would hand rows to threads of their own.
    const TSampling wide = Over(-10, 10, 20000, 600);
    const std::uint32_t original = RandomSeed();

    // This is the control: two runs with no plot between them fix the texts and the final seed
    // that the plotted worksheet must match from the same 4242.
    SetRandomSeed(4242);
    TParser unplotted;
    const std::vector<std::string> firstRun = compute(unplotted);
    const std::vector<std::string> secondRun = compute(unplotted);
    const std::uint32_t afterBoth = RandomSeed();

    SetRandomSeed(4242);
    TParser plotted;
    EXPECT_EQ(compute(plotted), firstRun);
    const std::uint32_t seed = RandomSeed();
    const TPlotStart start = PlotStartOf(plotted);
    EXPECT_EQ(start.RandomSeed, seed);
    // Sampled here and, as the plot window does, on a worker thread.
    std::optional<TPlotSamples> here = SampleFormulas(formulas, start, "X", wide);
    std::optional<TPlotSamples> worker;
    // The thread is joined at once, so worker is complete before it is read and the captured
    // references outlive their use.
    std::thread([&] { worker = SampleFormulas(formulas, start, "X", wide); }).join();
    ASSERT_TRUE(here && worker);
    EXPECT_EQ(RandomSeed(), seed);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        EXPECT_EQ(here->Curves[i].Size(), 20001u) << formulas[i];
        EXPECT_EQ(here->Curves[i].Y, worker->Curves[i].Y) << formulas[i];
    }
    EXPECT_EQ(compute(plotted), secondRun);
    EXPECT_EQ(RandomSeed(), afterBoth);
    SetRandomSeed(original);
}

TEST(PlotSampler, NamesTheVariablesAFormulaReads) {
    const TLineSampler line("a*x+b^2+a+sin(PI*c)",
                            TPlotStart{.Variables = {{"A", 1}, {"B", 2}, {"C", 3}}}, "X");
    // Names come back sorted, in upper case and once each though a stands twice in the formula; PI
    // does not count as a variable.
    EXPECT_EQ(line.NamesRead(), (std::vector<std::string>{"A", "B", "C", "X"}));
    EXPECT_FALSE(line.DrawsRandomNumbers());
    EXPECT_TRUE(TLineSampler("2+3", {}, "X").NamesRead().empty());
}

TEST(PlotSampler, RaisesTheCompileErrorOfABadFormula) {
    // The formula is compiled in the constructor, so no sampler exists for one that fails.
    EXPECT_THROW(TLineSampler("1+", {}, "X"), ESyntaxError);
    EXPECT_THROW(TLineSampler("unknown*x", {}, "X"), ESyntaxError);
}

TEST(PlotSampler, StopsWhenAbandoned) {
    std::vector<TLineSampler> lines;
    lines.emplace_back("x", TPlotStart{}, "X");
    const std::atomic<bool> abandon{true};
    // The flag is set before the first read, and the answer is an empty optional, not a partial
    // set of curves.
    EXPECT_FALSE(SampleLines(lines, {}, &abandon).has_value());
}

TEST(PlotSampler, AFormulaThatDoesNotCompileGetsAnEmptyCurveSayingWhy) {
    const auto samples =
        SampleFormulas({"x*2", "1+", "random(x)", "sin(x)"}, {}, "X", Over(0, 1, 10));
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->Curves.size(), 4u);
    EXPECT_EQ(samples->Curves[0].Size(), 11u);
    EXPECT_EQ(samples->Curves[0].Error, "");
    EXPECT_EQ(samples->Curves[1].Size(), 0u);
    EXPECT_EQ(samples->Curves[1].Error, "Error parsing expression:\r1+");
    EXPECT_EQ(samples->Curves[2].Size(), 11u);
    EXPECT_EQ(samples->Curves[2].Error, "");
    TParser single;
    single.SetX(1);
    single.SetExpression("sin(x)");
    EXPECT_EQ(samples->Curves[3].Y.back(), static_cast<double>(single.Value()));
    // The names of all the formulas are merged and sorted; "1+" adds none and does not throw. Y is
    // found without being listed in the given start.
    EXPECT_EQ(NamesReadBy({"a*x", "1+", "b+a", "y"}, {.Variables = {{"A", 1}, {"B", 2}}}),
              (std::vector<std::string>{"A", "B", "X", "Y"}));
}
