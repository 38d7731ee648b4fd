#pragma once

#include <QWidget>

#include "editor/worksheet_editor.h"

namespace quenmar {

// The results column at the editor's right edge: each line's answer right-aligned beside the
// line's first row, an error's mark with its message as the tooltip, lines below a failure
// dimmed. Its context menu copies the line's result.
class ResultsColumnView : public QWidget {
    Q_OBJECT
public:
    explicit ResultsColumnView(WorksheetEditor& Editor);

    // The width the column takes for the editor's font and width.
    int preferredWidth() const;

signals:
    // Part is the part of a line broken by line separators, as WorksheetEditor::VisibleLine says.
    void copyRequested(int Line, int Part);

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    // The line (and part of it) whose row lies at Y; number -1 when none.
    WorksheetEditor::VisibleLine lineAt(int Y) const;

    WorksheetEditor& editor;
};

}  // namespace quenmar
