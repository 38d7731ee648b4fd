/*
 * Gathers benchmark results and prints them as Markdown tables that set Quenmar's times beside the
 * other engines'. ReportRuns passes the runs on to the normal console output, then files each CPU
 * time in nanoseconds under its group/id/engine name. Finalize prints the tables from what was
 * gathered, so it has to come after the runs. Median gives 0 for anything not measured, and the
 * formatting helpers turn that 0 into a dash.
 */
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
    // "bulk/L02/quenmar" gives bulk, L02 and quenmar. With fewer than two slashes the parts stay
    // empty, and ReportRuns skips a run whose group is empty. If there is no slash at all, first +
    // 1 wraps to 0 and the second search also finds nothing.
    const auto first = Name.find('/');
    const auto second = Name.find('/', first + 1);
    if (first == std::string::npos || second == std::string::npos) return {};
    return {Name.substr(0, first), Name.substr(first + 1, second - first - 1),
            Name.substr(second + 1)};
}

// A ratio column entry, or a dash when either side is missing.
std::string Ratio(double Quenmar, double Peer) {
    if (Quenmar <= 0 || Peer <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", Quenmar / Peer);
    return text;
}

std::string Figure(double Value, double Scale = 1) {
    if (Value <= 0) return "-";
    char text[32];
    // Keeps about three digits: 9876 ns at a scale of 1000 prints as 9.88, and 12500 ns as 12.5.
    std::snprintf(text, sizeof text, Value / Scale < 10 ? "%.2f" : "%.1f", Value / Scale);
    return text;
}

// Geometric mean of the ratios that both sides measured.
class TGeometricMean {
public:
    void Add(double Quenmar, double Peer) {
        if (Quenmar <= 0 || Peer <= 0) return;
        // Summing logarithms gives equal weight to a ratio and its inverse: 0.5 and 2 average to
        // 1.00, where an arithmetic mean would give 1.25.
        FLogSum += std::log(Quenmar / Peer);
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
        // The function name leaves out suffixes such as /real_time, so the key matches the name
        // given at registration.
        const std::string name = run.run_name.function_name;
        const TName parts = SplitName(name);
        if (parts.group.empty()) continue;
        // The ids of every other group share one list in order of first arrival, which becomes the
        // row order of the tables.
        auto& ids = parts.group == "adversarial" ? FAdversarialIds : FExpressionIds;
        if (std::find(ids.begin(), ids.end(), parts.id) == ids.end()) ids.push_back(parts.id);
        TSeries& series = FSeries[name];
        // The adjusted time is in the run's own unit, so dividing by the multiplier gives seconds:
        // 12.5 us is 12.5 * 1e9 / 1e6 = 12500 ns.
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
    // A median reported by the library takes precedence over the single repetitions.
    if (found->second.median > 0) return found->second.median;
    if (found->second.cpuNanoseconds.empty()) return 0;
    // Sorts a copy, because the method is const and the stored times keep their order of arrival.
    std::vector<double> times = found->second.cpuNanoseconds;
    std::sort(times.begin(), times.end());
    const std::size_t half = times.size() / 2;
    // An even count averages the middle two: 10, 12, 14 and 20 give (12 + 14) / 2 = 13.
    return times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
}

void TTableReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::printf(
        "\nSide by side (CPU time, median of the repetitions; Q = Quenmar as it reads by default, "
        "with machine code once a list has been read often; interp = Quenmar interpreting every "
        "read; mu = muparser; C++ = plain C++ floor; ratio = Q/other, below 1 means Quenmar is "
        "faster)\n");
    PrintGroupTable("compile", "Compile (set the text, read once)", 1000, "us");
    PrintGroupTable("independent", "Independent reads", 1, "ns");
    PrintGroupTable("dependent", "Dependent reads", 1, "ns");
    // The scale has to equal the rows per read in RegisterBulkReads: 250,000 ns a read over
    // 100,000 rows is 2.50 ns per row.
    PrintGroupTable("bulk", "Bulk reads (100,000 rows a read, one thread)", 100000, "ns per row");
    PrintGroupTable("codegen", "Machine code generation (free, generate, map, read once)", 1000,
                    "us");
    PrintAdversarialTable();
    std::fflush(stdout);
}

std::vector<std::string> TTableReporter::EnginesIn(const std::string& Group) const {
    std::vector<std::string> engines;
    for (const char* engine :
         {"quenmar", "interpreter", "muparser", "exprtk", "tinyexpr", "native"})
        for (const std::string& id : FExpressionIds)
            if (Median(Group, id, engine) > 0) {
                // One measured id is enough to give the engine a column, and the break keeps it
                // from being added twice.
                engines.emplace_back(engine);
                break;
            }
    return engines;
}

void TTableReporter::PrintGroupTable(const std::string& Group, const std::string& Title,
                                     double Scale, const std::string& Unit) const {
    const std::vector<std::string> engines = EnginesIn(Group);
    // EnginesIn lists quenmar first whenever it was measured, so any other front means there is
    // nothing to form ratios with. The empty test must come first, since front() needs an element.
    if (engines.empty() || engines.front() != "quenmar") return;
    // Ratios against every other column, the interpreter and the floor included.
    const std::vector<std::string> peers(engines.begin() + 1, engines.end());
    const auto heading = [](const std::string& Engine) -> std::string {
        if (Engine == "quenmar") return "Q";
        if (Engine == "interpreter") return "interp";
        if (Engine == "muparser") return "mu";
        if (Engine == "exprtk") return "ExprTk";
        if (Engine == "tinyexpr") return "TinyExpr";
        return "C++";
    };
    std::printf("\n%s, %s\n\n| id |", Title.c_str(), Unit.c_str());
    for (const std::string& engine : engines) std::printf(" %s |", heading(engine).c_str());
    for (const std::string& peer : peers) std::printf(" Q/%s |", heading(peer).c_str());
    std::printf("\n|---|");
    // One right-aligned column per time and per ratio: four engines give 4 + 3 = 7.
    for (std::size_t i = 0; i < engines.size() + peers.size(); ++i) std::printf("---:|");
    std::printf("\n");
    std::vector<TGeometricMean> means(peers.size());
    for (const std::string& id : FExpressionIds) {
        // The id list spans several groups, so an id such as x1 from the constants group has no
        // time here and gets no row.
        const double quenmar = Median(Group, id, "quenmar");
        if (quenmar <= 0) continue;  // filtered out of this run
        std::printf("| %s |", id.c_str());
        for (const std::string& engine : engines)
            std::printf(" %s |", Figure(Median(Group, id, engine), Scale).c_str());
        for (std::size_t p = 0; p < peers.size(); ++p) {
            const double peer = Median(Group, id, peers[p]);
            // means and peers share their index; Add ignores a pair with a missing side, so a gap
            // does not distort the mean.
            means[p].Add(quenmar, peer);
            std::printf(" %s |", Ratio(quenmar, peer).c_str());
        }
        std::printf("\n");
    }
    std::printf("| geometric mean |");
    // Blank cells under the time columns put the means below their ratios.
    for (std::size_t i = 0; i < engines.size(); ++i) std::printf(" |");
    for (const TGeometricMean& mean : means) std::printf(" %s |", mean.Text().c_str());
    std::printf("\n");
}

void TTableReporter::PrintAdversarialTable() const {
    if (FAdversarialIds.empty()) return;
    std::printf("\nAdversarial compile cases, Quenmar only (CPU time, median)\n\n");
    std::printf("| case | text and outcome | compile us |\n|---|---|---:|\n");
    for (const std::string& id : FAdversarialIds) {
        const auto found = FSeries.find("adversarial/" + id + "/quenmar");
        // The label is the text length and compile outcome set by the benchmark, for instance
        // "9999 chars, compiles".
        const std::string label = found == FSeries.end() ? "" : found->second.label;
        std::printf("| %s | %s | %s |\n", id.c_str(), label.c_str(),
                    Figure(Median("adversarial", id, "quenmar"), 1000).c_str());
    }
}

}  // namespace sbs
