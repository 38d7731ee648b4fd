#include "editor/worksheet_editor.h"

#include "fonts.h"

namespace quenmar {

WorksheetEditor::WorksheetEditor(QWidget* Parent) : QPlainTextEdit(Parent) {
    setObjectName(QStringLiteral("worksheetEditor"));
    setFont(WorksheetFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinimumWidth(30);
    // The selection keeps its colours while another widget has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

}  // namespace quenmar
