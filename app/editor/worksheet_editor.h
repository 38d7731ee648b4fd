#pragma once

#include <QPlainTextEdit>

namespace quenmar {

// The worksheet editor: plain text in the worksheet font, lines that never wrap, both scroll
// bars, and a selection that keeps its colours while another widget has the focus. The parts
// that read the worksheet as it is typed belong to it; the main window only connects them.
class WorksheetEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit WorksheetEditor(QWidget* Parent = nullptr);
};

}  // namespace quenmar
