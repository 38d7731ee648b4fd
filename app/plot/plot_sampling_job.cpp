/*
 * Runs SampleFormulas on a pool thread and hands the samples back by signal. Each start raises the
 * previous job's abandon flag and lets go of its watcher, then creates a new pair. The worker's
 * closure shares ownership of the flag and holds its inputs itself, so it uses no member of this
 * object.
 */
#include "plot/plot_sampling_job.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quenmar {

PlotSamplingJob::PlotSamplingJob(QObject* Parent) : QObject(Parent) {}

PlotSamplingJob::~PlotSamplingJob() {
    if (abandonFlag) abandonFlag->store(true, std::memory_order_relaxed);
    waitForFinished();
}

void PlotSamplingJob::abandonRunning() {
    if (abandonFlag) abandonFlag->store(true, std::memory_order_relaxed);
    if (watcher) {
        // The old watcher's result is of no use any more; it goes once its job has stopped.
        watcher->disconnect(this);
        connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
        // A job that finished before the connection above may not signal again, so its watcher is
        // released here; a second deleteLater does no harm.
        if (watcher->isFinished()) watcher->deleteLater();
        watcher = nullptr;
    }
}

void PlotSamplingJob::start(std::vector<std::string> Formulas, TPlotStart Start,
                            std::string Variable, TSampling Sampling) {
    abandonRunning();
    pending = true;
    abandonFlag = std::make_shared<std::atomic<bool>>(false);
    watcher = new QFutureWatcher<std::optional<TPlotSamples>>(this);
    // Connected before setFuture, so that even a job that ends at once is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, current = watcher] {
        if (current != watcher) return;
        pending = false;
        std::optional<TPlotSamples> samples = current->result();
        // An empty result, as after an exception, has cleared pending but emits nothing.
        if (samples) emit sampled(*samples);
    });
    watcher->setFuture(QtConcurrent::run([formulas = std::move(Formulas), start = std::move(Start),
                                          variable = std::move(Variable), Sampling,
                                          abandon = abandonFlag]() -> std::optional<TPlotSamples> {
        try {
            return SampleFormulas(formulas, start, variable, Sampling, abandon.get());
        } catch (const std::exception&) {
            // Out of memory on the way: this view is not drawn, the window goes on.
            return std::nullopt;
        }
    }));
}

void PlotSamplingJob::waitForFinished() {
    if (watcher) watcher->waitForFinished();
}

}  // namespace quenmar
