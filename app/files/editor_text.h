#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace quenmar {

// The editor's whole text with its lines separated by "\n"; a line separator inside a paragraph
// (Shift+Return) breaks the line too. No character is replaced, not even a no-break space.
QString EditorText(const QPlainTextEdit& Editor);

// The editor's lines, an empty last one included when the text ends with a line break.
QStringList EditorLines(const QPlainTextEdit& Editor);

// Replaces the editor's text as one step that undo takes back, keeping the caret's line and
// column and the scroll position as far as the new text allows.
void ReplaceEditorText(QPlainTextEdit& Editor, const QString& Text);

// Puts the caret at the start of line Index, scrolled into view.
void PutCaretOnLine(QPlainTextEdit& Editor, int Index);

}  // namespace quenmar
