#include "editor/worksheet_highlighter.h"

#include "editor/line_classes.h"
#include "editor/worksheet_colours.h"

namespace quenmar {

WorksheetHighlighter::WorksheetHighlighter(QTextDocument* Document)
    : QSyntaxHighlighter(Document) {}

void WorksheetHighlighter::setKnownNames(const QSet<QString>& Names) {
    if (Names == known) return;
    known = Names;
    rehighlight();
}

void WorksheetHighlighter::setPalette(const QPalette& Palette) {
    palette = Palette;
    rehighlight();
}

void WorksheetHighlighter::highlightBlock(const QString& Text) {
    for (const ClassedPiece& piece : ClassifyLine(Text, known, FunctionNames())) {
        QTextCharFormat format;
        format.setForeground(ColourOf(piece.textClass, palette));
        if (piece.textClass == TextClass::Comment) format.setFontItalic(true);
        if (piece.textClass == TextClass::Function) format.setFontWeight(QFont::DemiBold);
        setFormat(piece.start, piece.length, format);
    }
}

}  // namespace quenmar
