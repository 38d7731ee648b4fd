#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quenmar/worksheet/plot_sampler.h"

namespace quenmar {

// Samples formulas on a worker thread. Starting a new job abandons the one running: it stops
// at its next check and its result is dropped, so only the latest view's samples arrive.
class PlotSamplingJob : public QObject {
    Q_OBJECT
public:
    explicit PlotSamplingJob(QObject* Parent = nullptr);
    ~PlotSamplingJob() override;

    void start(std::vector<std::string> Formulas, TPlotStart Start, std::string Variable,
               TSampling Sampling);
    // Whether the latest job has not delivered yet.
    bool isPending() const { return pending; }
    // Waits for the running job; for tests and closing.
    void waitForFinished();

signals:
    // The samples of the latest job, one curve per formula.
    void sampled(const quenmar::TPlotSamples& Samples);

private:
    void abandonRunning();

    std::shared_ptr<std::atomic<bool>> abandonFlag;
    QFutureWatcher<std::optional<TPlotSamples>>* watcher = nullptr;
    bool pending = false;
};

}  // namespace quenmar
