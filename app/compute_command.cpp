// The Compute command: the worksheet layer's computation over the editor's lines.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <vector>

#include "editor_text.h"
#include "latin1_text.h"
#include "main_window.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/worksheet/compute.h"

namespace quenmar {

namespace {

// Puts the computed lines into the editor; the editor is left alone when nothing changed, so
// its undo history stays clean.
void WriteBackLines(QPlainTextEdit& Editor, const QStringList& Original,
                    const std::vector<std::string>& Computed) {
    QStringList lines;
    lines.reserve(Original.size());
    for (qsizetype i = 0; i < Original.size(); ++i) {
        lines.append(RestoreLine(Original[i], Computed[static_cast<std::size_t>(i)]));
    }
    if (lines != Original) ReplaceEditorText(Editor, lines.join(u'\n'));
}

}  // namespace

void MainWindow::computeWorksheet() {
    const QStringList original = EditorLines(*worksheetEditor);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(original.size()));
    for (const QString& line : original) lines.push_back(ComputeBytesOf(line));

    // What the command did before a failing line stays done, so the lines go back either way.
    std::size_t failedLine = 0;
    try {
        ComputeWorksheet(lines, parser, DecimalSeparator(), &failedLine);
    } catch (...) {
        WriteBackLines(*worksheetEditor, original, lines);
        PutCaretOnLine(*worksheetEditor, static_cast<int>(failedLine));
        showErrorLine(static_cast<int>(failedLine));
        throw;
    }
    WriteBackLines(*worksheetEditor, original, lines);
    // After the result, so typing goes on behind it and Enter starts a new line.
    worksheetEditor->moveCursor(QTextCursor::EndOfLine);
    worksheetEditor->setFocus();
}

}  // namespace quenmar
