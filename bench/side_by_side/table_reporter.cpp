#include "table_reporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sbs {

namespace {

struct TName {
    std::string group, id, engine;
};

TName SplitName(const std::string& Name) {
    const auto first = Name.find('/');
    const auto second = Name.find('/', first + 1);
    if (first == std::string::npos || second == std::string::npos) return {};
    return {Name.substr(0, first), Name.substr(first + 1, second - first - 1),
            Name.substr(second + 1)};
}

// A ratio column entry, or a dash when either side is missing.
std::string Ratio(double Quenmar, double Muparser) {
    if (Quenmar <= 0 || Muparser <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", Quenmar / Muparser);
    return text;
}

std::string Figure(double Value, double Scale = 1) {
    if (Value <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, Value / Scale < 10 ? "%.2f" : "%.1f", Value / Scale);
    return text;
}

// Geometric mean of the ratios that both sides measured.
class TGeometricMean {
public:
    void Add(double Quenmar, double Muparser) {
        if (Quenmar <= 0 || Muparser <= 0) return;
        FLogSum += std::log(Quenmar / Muparser);
        ++FCount;
    }
    std::string Text() const {
        if (FCount == 0) return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", std::exp(FLogSum / FCount));
        return text;
    }

private:
    double FLogSum = 0;
    int FCount = 0;
};

}  // namespace

void TTableReporter::ReportRuns(const std::vector<Run>& Reports) {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& run : Reports) {
        if (run.error_occurred) continue;
        // With --benchmark_report_aggregates_only only the aggregates arrive; their median then
        // stands for the repetitions.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !median) continue;
        const std::string name = run.run_name.function_name;
        const TName parts = SplitName(name);
        if (parts.group.empty()) continue;
        auto& ids = parts.group == "adversarial" ? FAdversarialIds : FExpressionIds;
        if (std::find(ids.begin(), ids.end(), parts.id) == ids.end()) ids.push_back(parts.id);
        TSeries& series = FSeries[name];
        const double nanoseconds =
            run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (median)
            series.median = nanoseconds;
        else
            series.cpuNanoseconds.push_back(nanoseconds);
        series.label = run.report_label;
    }
}

double TTableReporter::Median(const std::string& Group, const std::string& Id,
                              const std::string& Engine) const {
    const auto found = FSeries.find(Group + "/" + Id + "/" + Engine);
    if (found == FSeries.end()) return 0;
    if (found->second.median > 0) return found->second.median;
    if (found->second.cpuNanoseconds.empty()) return 0;
    std::vector<double> times = found->second.cpuNanoseconds;
    std::sort(times.begin(), times.end());
    const std::size_t half = times.size() / 2;
    return times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
}

void TTableReporter::Finalize() {
    ConsoleReporter::Finalize();
    PrintExpressionTable();
    PrintAdversarialTable();
    std::fflush(stdout);
}

void TTableReporter::PrintExpressionTable() const {
    if (FExpressionIds.empty()) return;
    std::printf(
        "\nSide by side (CPU time, median of the repetitions; Q = Quenmar, mu = muparser, C++ = "
        "plain "
        "C++ floor; ratio = Q/mu)\n\n");
    std::printf(
        "| id | compile Q us | compile mu us | ratio | independent Q ns | mu ns | C++ ns | ratio | "
        "dependent Q ns | mu ns | C++ ns | ratio |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    TGeometricMean compileMean, independentMean, dependentMean;
    for (const std::string& id : FExpressionIds) {
        const double cq = Median("compile", id, "quenmar"), cm = Median("compile", id, "muparser");
        const double iq = Median("independent", id, "quenmar"),
                     im = Median("independent", id, "muparser");
        const double dq = Median("dependent", id, "quenmar"),
                     dm = Median("dependent", id, "muparser");
        compileMean.Add(cq, cm);
        independentMean.Add(iq, im);
        dependentMean.Add(dq, dm);
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", id.c_str(),
                    Figure(cq, 1000).c_str(), Figure(cm, 1000).c_str(), Ratio(cq, cm).c_str(),
                    Figure(iq).c_str(), Figure(im).c_str(),
                    Figure(Median("independent", id, "native")).c_str(), Ratio(iq, im).c_str(),
                    Figure(dq).c_str(), Figure(dm).c_str(),
                    Figure(Median("dependent", id, "native")).c_str(), Ratio(dq, dm).c_str());
    }
    std::printf("| geometric mean | | | %s | | | | %s | | | | %s |\n", compileMean.Text().c_str(),
                independentMean.Text().c_str(), dependentMean.Text().c_str());
}

void TTableReporter::PrintAdversarialTable() const {
    if (FAdversarialIds.empty()) return;
    std::printf("\nAdversarial compile cases, Quenmar only (CPU time, median)\n\n");
    std::printf("| case | text and outcome | compile us |\n|---|---|---:|\n");
    for (const std::string& id : FAdversarialIds) {
        const auto found = FSeries.find("adversarial/" + id + "/quenmar");
        const std::string label = found == FSeries.end() ? "" : found->second.label;
        std::printf("| %s | %s | %s |\n", id.c_str(), label.c_str(),
                    Figure(Median("adversarial", id, "quenmar"), 1000).c_str());
    }
}

}  // namespace sbs
