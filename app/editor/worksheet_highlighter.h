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

    // The names that hold values (upper case). A change colours the lines again.
    void setKnownNames(const QSet<QString>& Names);
    const QSet<QString>& knownNames() const { return known; }
    // Colours from Palette from now on.
    void setPalette(const QPalette& Palette);

protected:
    void highlightBlock(const QString& Text) override;

private:
    QSet<QString> known;
    QPalette palette;
};

}  // namespace quenmar
