#include "editor/worksheet_highlighter.h"

#include <QTextBlock>

#include "editor/line_classes.h"
#include "editor/worksheet_colours.h"

namespace quenmar {

WorksheetHighlighter::WorksheetHighlighter(QTextDocument* Document)
    : QSyntaxHighlighter(Document) {}

namespace {

// The count of known-name changes at which a block was last coloured.
struct ColouredAt : QTextBlockUserData {
    explicit ColouredAt(quint64 Generation) : generation(Generation) {}
    quint64 generation;
};

}  // namespace

bool WorksheetHighlighter::setKnownNames(const QSet<QString>& Names) {
    if (Names == known) return false;
    known = Names;
    // Colouring every line again would cost a long worksheet a pause per edit: the lines in view
    // are refreshed by the editor, the others when they come into view.
    ++generation;
    return true;
}

void WorksheetHighlighter::refresh(const QTextBlock& Block) {
    const auto* coloured = static_cast<const ColouredAt*>(Block.userData());
    if (!coloured || coloured->generation != generation) rehighlightBlock(Block);
}

void WorksheetHighlighter::setPalette(const QPalette& Palette) {
    palette = Palette;
    rehighlight();
}

void WorksheetHighlighter::highlightBlock(const QString& Text) {
    setCurrentBlockUserData(new ColouredAt(generation));
    for (const ClassedPiece& piece : ClassifyLine(Text, known, FunctionNames())) {
        QTextCharFormat format;
        format.setForeground(ColourOf(piece.textClass, palette));
        if (piece.textClass == TextClass::Comment) format.setFontItalic(true);
        if (piece.textClass == TextClass::Function) format.setFontWeight(QFont::DemiBold);
        setFormat(piece.start, piece.length, format);
    }
}

}  // namespace quenmar
