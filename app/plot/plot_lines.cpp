/*
 * Turns the caret or selection into a range of text blocks, then walks it in document order and
 * keeps the lines that yield a formula, each with a trimmed label.
 */
#include "plot/plot_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "files/latin1_text.h"
#include "quenmar/worksheet/compute.h"

namespace quenmar {

std::vector<PlotLine> PlotLinesAt(const QPlainTextEdit& Editor) {
    const QTextCursor cursor = Editor.textCursor();
    const QTextDocument& document = *Editor.document();
    const int first = document.findBlock(cursor.selectionStart()).blockNumber();
    // Without a selection both ends are the caret, so first equals last. A selection from block 2
    // to the very start of block 5 gives 5 here, lowered to 4 below.
    int last = document.findBlock(cursor.selectionEnd()).blockNumber();
    // A selection that ends at the start of a line does not take that line.
    if (last > first &&
        document.findBlock(cursor.selectionEnd()).position() == cursor.selectionEnd())
        --last;
    std::vector<PlotLine> lines;
    for (QTextBlock block = document.findBlockByNumber(first);
         block.isValid() && block.blockNumber() <= last; block = block.next()) {
        const std::string bytes = ComputeBytesOf(block.text());
        std::string formula = FormulaOfLine(bytes);
        if (formula.empty()) continue;
        const std::string cut = CutResult(bytes);
        lines.push_back({RestoreLine(block.text(), cut).trimmed(), std::move(formula)});
    }
    return lines;
}

}  // namespace quenmar
