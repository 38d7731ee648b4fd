// Redrawing a plot after a zoom, without a screen: sampling L02 over 2,000 columns (the bulk
// reads and the refinement) and handing the curve to the plot's graph; and the same followed by
// painting the plot into an image.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>

#include "quenmar/worksheet/plot_sampler.h"
#include "side_by_side/expression_set.h"

namespace {

std::string L02() {
    for (const sbs::TBenchExpression& e : sbs::ExpressionSet())
        if (e.id == "L02") return e.quenmar;
    return {};
}

void Redraw(benchmark::State& State, bool Paint) {
    QCustomPlot plot;
    plot.resize(2000 + 80, 700);
    QCPGraph* graph = plot.addGraph();
    const std::vector<std::string> formulas = {L02()};
    double shift = 0;
    for (auto _ : State) {
        // Each redraw is of another view, as after a zoom.
        shift = shift > 0.5 ? 0 : shift + 0.01;
        quenmar::TSampling sampling;
        sampling.From = -2 + shift;
        sampling.To = 2 - shift;
        sampling.Columns = 2000;
        sampling.Rows = 600;
        const auto samples = quenmar::SampleFormulas(formulas, {}, "X", sampling);
        const quenmar::TCurve& curve = samples->Curves.front();
        graph->setData(QVector<double>(curve.X.begin(), curve.X.end()),
                       QVector<double>(curve.Y.begin(), curve.Y.end()), true);
        plot.yAxis->setRange(samples->Values.From, samples->Values.To);
        plot.xAxis->setRange(sampling.From, sampling.To);
        if (Paint) benchmark::DoNotOptimize(plot.toPixmap(2080, 700));
        State.counters["rows"] = static_cast<double>(curve.Size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("redraw/L02/sample-and-update", Redraw, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("redraw/L02/sample-update-and-paint", Redraw, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
