#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QRectF>
#include <memory>
#include <utility>
#include <vector>

#include "quenmar/worksheet/results_column.h"

class QCompleter;
class QTimer;

namespace quenmar {

struct BlockEdit;
struct ColumnAnswers;
struct KnownNames;
class ColumnRunner;
class NameCompleter;
class ResultsColumnView;
class WorksheetHighlighter;

// The worksheet editor: plain text in the worksheet font, lines that never wrap, both scroll
// bars, and a selection that keeps its colours while another widget has the focus. With its
// answers shown it also keeps a results column at its right edge, worked out off the GUI thread
// a moment after each edit, underlines the piece of each failing line that its error names,
// colours the text, highlights the bracket matching the one at the caret and offers the names
// being typed. With them hidden it is the plain editor alone.
class WorksheetEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit WorksheetEditor(QWidget* Parent = nullptr);
    ~WorksheetEditor() override;

    // How long the column waits after the last edit before it works the answers out.
    static constexpr int PauseMilliseconds = 60;

    void setAnswersShown(bool Shown);
    bool answersShown() const { return shown; }

    // Where the column starts: the variables as the last Compute left them, the random seed.
    void setColumnStart(TColumnStart Start);

    // A line in view: its number, its first row in the editor's viewport coordinates, and which
    // of the line's parts it is. A line broken by Shift+Return's line separators is one line of
    // the editor but one line per part to Compute, and so to the column.
    struct VisibleLine {
        int number;
        QRectF firstRow;
        int part = 0;
    };
    QList<VisibleLine> visibleLines() const;

    // The column's answer for part Part of line Line, nullptr when there is none (yet).
    const TLineAnswer* answerOf(int Line, int Part = 0) const;
    // The first line, as Compute counts them, whose own error stops Compute (0-based); -1 when
    // none.
    int firstFailingLine() const;
    // Whether the answers shown are those of the text as it is now.
    bool answersCurrent() const;
    // The result of part Part of Line as the engine reads it back (decimal point, no blanks): the
    // column's value, else the value Compute appended; empty when it has neither.
    QString resultToCopy(int Line, int Part = 0) const;
    // The part of its line that Caret is in.
    static int PartAt(const QTextCursor& Caret);

    ResultsColumnView* resultsColumn() const { return column; }
    QCompleter* completer() const;

signals:
    // New answers are shown.
    void answersChanged();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void requestAnswers();
    // Notes an edit of the document for the column's copy of its lines.
    void noteEdit(int Position, int Added);
    // The whole document as one edit, for a copy that starts afresh.
    void noteWholeText();
    void takeAnswers(const std::shared_ptr<const ColumnAnswers>& Answers);
    void placeColumn();
    // The line and part of the line that Compute counts as line Index.
    std::pair<int, int> placeOf(int Index) const;
    // Colours again the lines in view that were coloured before the known names changed.
    void refreshColours();
    // The most lines the viewport can show.
    int rowsInView() const;
    // The wavy lines under the pieces the errors name.
    void underlineErrors();
    // Those lines and the brackets matching at the caret.
    void markLines();

    bool shown = false;
    TColumnStart start;
    std::shared_ptr<const ColumnAnswers> answers;
    quint64 latestRequest = 0;
    // The edits the column's thread has not been sent yet, and the block count its copy will have.
    std::vector<BlockEdit> edits;
    int copiedBlocks = 0;
    std::shared_ptr<const KnownNames> knownNames;
    bool edited = false;
    bool refreshing = false;
    QList<QTextEdit::ExtraSelection> errorMarks;
    ResultsColumnView* column = nullptr;
    ColumnRunner* runner = nullptr;
    QTimer* pause = nullptr;
    WorksheetHighlighter* highlighter = nullptr;
    NameCompleter* names = nullptr;
};

}  // namespace quenmar
