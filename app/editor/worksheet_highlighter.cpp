#include "editor/worksheet_highlighter.h"

#include <QTextBlock>
#include <algorithm>

#include "editor/line_classes.h"
#include "editor/worksheet_colours.h"

namespace quenmar {

WorksheetHighlighter::WorksheetHighlighter(QTextDocument* Document)
    : QSyntaxHighlighter(Document) {}

namespace {

// The count of known-name changes at which a block was last coloured, and the names it holds as
// they were coloured then.
struct ColouredAt : QTextBlockUserData {
    ColouredAt(quint64 Generation, QList<ClassedPiece> Names)
        : generation(Generation), names(std::move(Names)) {}
    quint64 generation;
    QList<ClassedPiece> names;
};

// The pieces whose class depends on the names known.
QList<ClassedPiece> NamesOf(const QList<ClassedPiece>& Pieces) {
    QList<ClassedPiece> names;
    for (const ClassedPiece& piece : Pieces) {
        if (piece.textClass == TextClass::KnownVariable ||
            piece.textClass == TextClass::UnknownName || piece.textClass == TextClass::Function)
            names.append(piece);
    }
    return names;
}

}  // namespace

bool WorksheetHighlighter::setKnownNames(const QSet<QString>& Names, const QStringList* Changed) {
    // Looking each of many names up in every line would cost more than colouring it again.
    constexpr qsizetype kMostLookedFor = 16;
    if (Changed ? Changed->isEmpty() : Names == known) return false;
    known = Names;
    changed.reset();
    if (Changed && Changed->size() <= kMostLookedFor) changed = *Changed;
    // Colouring every line again would cost a long worksheet a pause per edit: the lines in view
    // are refreshed by the editor, the others when they come into view.
    ++generation;
    return true;
}

bool WorksheetHighlighter::refresh(const QTextBlock& Block) {
    auto* coloured = static_cast<ColouredAt*>(Block.userData());
    if (coloured && coloured->generation == generation) return false;
    if (coloured && changed && coloured->generation + 1 == generation) {
        const QString text = Block.text();
        if (std::none_of(changed->begin(), changed->end(), [&](const QString& Name) {
                return text.contains(Name, Qt::CaseInsensitive);
            })) {
            coloured->generation = generation;
            return false;
        }
    }
    // Most lines read none of the names that came or went: their colours hold.
    if (coloured && NamesOf(ClassifyLine(Block.text(), known, FunctionNames())) == coloured->names) {
        coloured->generation = generation;
        return false;
    }
    rehighlightBlock(Block);
    return true;
}

void WorksheetHighlighter::setPalette(const QPalette& Palette) {
    palette = Palette;
    rehighlight();
}

void WorksheetHighlighter::setInView(std::function<bool(const QTextBlock&)> InView) {
    inView = std::move(InView);
}

void WorksheetHighlighter::highlightBlock(const QString& Text) {
    if (inView && !inView(currentBlock())) {
        // Not coloured: refresh() colours it when it comes into view.
        setCurrentBlockUserData(nullptr);
        return;
    }
    const QList<ClassedPiece> pieces = ClassifyLine(Text, known, FunctionNames());
    setCurrentBlockUserData(new ColouredAt(generation, NamesOf(pieces)));
    for (const ClassedPiece& piece : pieces) {
        QTextCharFormat format;
        format.setForeground(ColourOf(piece.textClass, palette));
        if (piece.textClass == TextClass::Comment) format.setFontItalic(true);
        if (piece.textClass == TextClass::Function) format.setFontWeight(QFont::DemiBold);
        setFormat(piece.start, piece.length, format);
    }
}

}  // namespace quenmar
