/*
 * Reads a QPlainTextEdit as a string with "\n" between lines, rewrites it through a document
 * cursor, which keeps the undo history, and places its caret by block number.
 */
#include "files/editor_text.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace quenmar {

QString EditorText(const QPlainTextEdit& Editor) {
    // toPlainText would turn every no-break space into a blank, and that byte would be lost.
    QString text = Editor.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

QStringList EditorLines(const QPlainTextEdit& Editor) { return EditorText(Editor).split(u'\n'); }

void ReplaceEditorText(QPlainTextEdit& Editor, const QString& Text) {
    const QTextCursor caret = Editor.textCursor();
    const int line = caret.blockNumber();
    const int column = caret.positionInBlock();
    const int horizontal = Editor.horizontalScrollBar()->value();
    const int vertical = Editor.verticalScrollBar()->value();

    QTextCursor cursor(Editor.document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(Text);
    cursor.endEditBlock();

    // A shorter text clamps the line: a caret from block 9 lands in block 3, the last, when four
    // blocks remain.
    const QTextBlock block =
        Editor.document()->findBlockByNumber(std::min(line, Editor.document()->blockCount() - 1));
    QTextCursor restored(block);
    // A block's length counts its closing separator, so length() - 1 is the last caret place:
    // column 12 in a line of 5 characters becomes 5.
    restored.setPosition(block.position() + std::min(column, block.length() - 1));
    Editor.setTextCursor(restored);
    // Scroll bars come last, since setting the caret may itself scroll the view.
    Editor.horizontalScrollBar()->setValue(horizontal);
    Editor.verticalScrollBar()->setValue(vertical);
}

void PutCaretOnLine(QPlainTextEdit& Editor, int Index) {
    const QTextBlock block = Editor.document()->findBlockByNumber(Index);
    if (!block.isValid()) return;
    Editor.setTextCursor(QTextCursor(block));
    Editor.ensureCursorVisible();
}

}  // namespace quenmar
