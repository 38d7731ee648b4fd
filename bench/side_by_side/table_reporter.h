#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace sbs {

// The console reporter that also keeps every measurement and, at the end, prints the side-by-side
// tables, one per group (compile, independent reads, dependent reads): per expression every
// engine's time, the plain C++ floor and the ratios Quenmar/peer, with the geometric means of the
// ratios; then Quenmar's times on the adversarial compile cases. Benchmarks are named
// "<group>/<id>/<engine>"; with repetitions the median is used.
class TTableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Reports) override;
    void Finalize() override;

private:
    struct TSeries {
        std::vector<double> cpuNanoseconds;
        double median = 0;  // the reported median aggregate, when there is one
        std::string label;
    };
    std::map<std::string, TSeries> FSeries;
    std::vector<std::string> FExpressionIds;
    std::vector<std::string> FAdversarialIds;

    // The median time in nanoseconds of "<Group>/<Id>/<Engine>"; 0 when it did not run.
    double Median(const std::string& Group, const std::string& Id, const std::string& Engine) const;
    // The engines that measured something in Group, in the table's column order.
    std::vector<std::string> EnginesIn(const std::string& Group) const;
    void PrintGroupTable(const std::string& Group, const std::string& Title, double Scale,
                         const std::string& Unit) const;
    void PrintAdversarialTable() const;
};

}  // namespace sbs
