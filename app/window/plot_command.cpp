// The Plot command: the caret's line, or the selected lines, in the plot window.
#include <QPlainTextEdit>

#include "window/main_window.h"
#include "plot/plot_lines.h"
#include "plot/plot_window.h"
#include "quenmar/exceptions.h"
#include "quenmar/worksheet/plot_sampler.h"

namespace quenmar {

void MainWindow::plotLines() {
    std::vector<PlotLine> lines = PlotLinesAt(*worksheetEditor);
    if (lines.empty()) throw Exception("No formula to plot on this line");
    // Made at the first plot, so a run that never plots has no plot window at all.
    if (!plotWindow) plotWindow = new PlotWindow(this);
    // The variables and the random seed as the last Compute left them, copied: the plot never
    // changes them.
    plotWindow->plotLines(std::move(lines), PlotStartOf(parser));
    plotWindow->show();
    plotWindow->raise();
    plotWindow->activateWindow();
}

}  // namespace quenmar
