#pragma once

#include <QString>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace quenmar {

// A worksheet line to plot: its text as the legend shows it and the formula Compute reads.
struct PlotLine {
    QString label;
    std::string formula;
};

// The lines the plot command takes from Editor: the caret's line, or every line the selection
// touches; lines without a formula (comments, empty lines) are left out.
std::vector<PlotLine> PlotLinesAt(const QPlainTextEdit& Editor);

}  // namespace quenmar
