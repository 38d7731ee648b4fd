// The Compute command: the worksheet layer's computation over the editor's lines.
#include <QPlainTextEdit>
#include <vector>

#include "main_window.h"
#include "editor_text.h"
#include "latin1_text.h"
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

void TForm1::SpeedButton1Click() {
    const QStringList original = EditorLines(*Memo1);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(original.size()));
    for (const QString& line : original) lines.push_back(ComputeBytesOf(line));

    // What the command did before a failing line stays done, so the lines go back either way.
    std::size_t failedLine = 0;
    try {
        ComputeWorksheet(lines, Parser1, DecimalSeparator(), &failedLine);
    } catch (...) {
        WriteBackLines(*Memo1, original, lines);
        PutCaretOnLine(*Memo1, static_cast<int>(failedLine));
        throw;
    }
    WriteBackLines(*Memo1, original, lines);
    Memo1->setFocus();
}

}  // namespace quenmar
