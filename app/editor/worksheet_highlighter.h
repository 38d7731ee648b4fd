#pragma once

#include <QPalette>
#include <QSet>
#include <QSyntaxHighlighter>

namespace quenmar {

// Colours the worksheet by the classes of ClassifyLine, in colours made from the editor's
// palette: a name that no variable holds yet stands out before anything runs.
class WorksheetHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit WorksheetHighlighter(QTextDocument* Document);

    // The names that hold values (upper case). Returns whether they changed; the lines already
    // coloured keep their colours until refresh() reaches them.
    bool setKnownNames(const QSet<QString>& Names);
    // Colours Block again when it was coloured before the known names last changed.
    void refresh(const QTextBlock& Block);
    const QSet<QString>& knownNames() const { return known; }
    // Colours from Palette from now on.
    void setPalette(const QPalette& Palette);

protected:
    void highlightBlock(const QString& Text) override;

private:
    QSet<QString> known;
    QPalette palette;
    // Counts the changes of the known names; each block notes the count it was coloured at.
    quint64 generation = 0;
};

}  // namespace quenmar
