#pragma once

#include <QPalette>
#include <QSet>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <functional>
#include <optional>

namespace quenmar {

// Colours the worksheet by the classes of ClassifyLine, in colours made from the editor's
// palette: a name that no variable holds yet stands out before anything runs.
class WorksheetHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit WorksheetHighlighter(QTextDocument* Document);

    // The names that hold values (upper case). Returns whether they changed; the lines already
    // coloured keep their colours until refresh() reaches them. Changed, when given, holds the
    // names that came or went since the names set before, so that refresh() passes over the
    // lines that hold none of them at once.
    bool setKnownNames(const QSet<QString>& Names, const QStringList* Changed = nullptr);
    // Colours Block again when it was coloured before the known names last changed and a name in
    // it changed its class since; returns whether it did.
    bool refresh(const QTextBlock& Block);
    const QSet<QString>& knownNames() const { return known; }
    // Colours from Palette from now on.
    void setPalette(const QPalette& Palette);
    // Which lines are coloured when the text changes; the others are left without colours until
    // refresh() reaches them. Colouring a line lays it out, and a long text laid out whole costs
    // every edit that narrows its widest line a pass over all of it. By default, every line.
    void setInView(std::function<bool(const QTextBlock&)> InView);

protected:
    void highlightBlock(const QString& Text) override;

private:
    QSet<QString> known;
    QPalette palette;
    std::function<bool(const QTextBlock&)> inView;
    // Counts the changes of the known names; each block notes the count it was coloured at.
    quint64 generation = 0;
    // The names that came or went at the last change, when known and few.
    std::optional<QStringList> changed;
};

}  // namespace quenmar
