#include "editor/worksheet_editor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <utility>

#include "editor/column_runner.h"
#include "editor/name_completer.h"
#include "editor/results_column_view.h"
#include "editor/worksheet_colours.h"
#include "editor/worksheet_highlighter.h"
#include "painting/fonts.h"
#include "files/latin1_text.h"
#include "quenmar/decimal_separator.h"
#include "quenmar/worksheet/compute.h"
#include "quenmar/worksheet/number_format.h"

namespace quenmar {

namespace {

// Underlining more failing lines than this would slow every repaint; the column still marks all.
constexpr int kMostUnderlined = 500;

// The bracket at the caret (after it, else before it) and its partner in the same line, as
// positions in the document; false when there is none.
bool MatchingBrackets(const QTextCursor& Caret, int& Bracket, int& Partner) {
    const QString line = Caret.block().text();
    const int at = Caret.positionInBlock();
    int index = -1;
    if (at < line.size() && (line[at] == u'(' || line[at] == u')')) {
        index = at;
    } else if (at > 0 && (line[at - 1] == u'(' || line[at - 1] == u')')) {
        index = at - 1;
    }
    if (index < 0) return false;
    const int step = line[index] == u'(' ? 1 : -1;
    int depth = 0;
    for (int i = index; i >= 0 && i < line.size(); i += step) {
        if (line[i] == u'(') depth += step;
        if (line[i] == u')') depth -= step;
        if (depth == 0) {
            Bracket = Caret.block().position() + index;
            Partner = Caret.block().position() + i;
            return true;
        }
    }
    return false;
}

// Where part Part of a line's text starts: after its Part-th line separator; -1 when it has fewer.
int PartStart(const QString& Text, int Part) {
    qsizetype start = 0;
    for (int part = 0; part < Part; ++part) {
        const qsizetype separator = Text.indexOf(QChar::LineSeparator, start);
        if (separator < 0) return -1;
        start = separator + 1;
    }
    return static_cast<int>(start);
}

// The part's length from Start, up to the next line separator.
int PartLength(const QString& Text, int Start) {
    const qsizetype end = Text.indexOf(QChar::LineSeparator, Start);
    return static_cast<int>((end < 0 ? Text.size() : end) - Start);
}

// The answer for part Part of line Line in Answers, nullptr when there is none.
const TLineAnswer* AnswerIn(const ColumnAnswers* Answers, int Line, int Part) {
    if (!Answers || Line < 0 || Part < 0) return nullptr;
    const auto line = static_cast<std::size_t>(Line);
    std::size_t index = line, end = line + 1;
    if (!Answers->blockStarts.empty()) {
        const std::vector<int>& starts = Answers->blockStarts;
        if (line >= starts.size()) return nullptr;
        index = static_cast<std::size_t>(starts[line]);
        end = line + 1 < starts.size() ? static_cast<std::size_t>(starts[line + 1])
                                       : Answers->lines.size();
    }
    index += static_cast<std::size_t>(Part);
    if (index >= end || index >= Answers->lines.size()) return nullptr;
    return &Answers->lines[index];
}

// Whether the column shows the two answers alike.
bool SameAnswer(const TLineAnswer* Left, const TLineAnswer* Right) {
    if (!Left || !Right) return Left == Right;
    return Left->Kind == Right->Kind && Left->Dimmed == Right->Dimmed && Left->Text == Right->Text;
}

QTextEdit::ExtraSelection Selection(QTextDocument* Document, int Start, int Length,
                                    const QTextCharFormat& Format) {
    QTextCursor cursor(Document);
    cursor.setPosition(Start);
    cursor.setPosition(Start + Length, QTextCursor::KeepAnchor);
    return {cursor, Format};
}

}  // namespace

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

    column = new ResultsColumnView(*this);
    column->hide();
    runner = new ColumnRunner(this);
    pause = new QTimer(this);
    pause->setSingleShot(true);
    pause->setInterval(PauseMilliseconds);
    names = new NameCompleter(*this);

    connect(pause, &QTimer::timeout, this, &WorksheetEditor::requestAnswers);
    connect(runner, &ColumnRunner::answered, this, &WorksheetEditor::takeAnswers);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int Position, int, int Added) { noteEdit(Position, Added); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        edited = true;
        if (shown) pause->start();
    });
    connect(this, &QPlainTextEdit::updateRequest, column, [this](const QRect& Area, int Scrolled) {
        if (!shown) return;
        // The column's rows lie level with the viewport's.
        if (Scrolled != 0) {
            column->update();
        } else {
            column->update(0, Area.top(), column->width(), Area.height());
        }
        refreshColours();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &WorksheetEditor::markLines);
    // The viewport is laid out after the editor's own resize: the column follows it.
    viewport()->installEventFilter(this);
}

bool WorksheetEditor::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == viewport() && (Event->type() == QEvent::Resize || Event->type() == QEvent::Move))
        placeColumn();
    return QPlainTextEdit::eventFilter(Watched, Event);
}

WorksheetEditor::~WorksheetEditor() {
    // The base class deletes the document and the parts after this body: no signal of theirs may
    // reach this half-destroyed editor, and the column's thread stops first.
    shown = false;
    document()->disconnect(this);
    disconnect(this, nullptr, this, nullptr);
    delete runner;
    runner = nullptr;
}

QCompleter* WorksheetEditor::completer() const { return names->completer(); }

void WorksheetEditor::setAnswersShown(bool Shown) {
    if (Shown == shown) return;
    shown = Shown;
    column->setVisible(shown);
    if (shown) {
        noteWholeText();
        highlighter = new WorksheetHighlighter(document());
        highlighter->setInView([this](const QTextBlock& Block) {
            const int first = firstVisibleBlock().blockNumber(), rows = rowsInView();
            return Block.blockNumber() >= first - rows && Block.blockNumber() <= first + 2 * rows;
        });
        highlighter->setPalette(palette());
        requestAnswers();
    } else {
        delete highlighter;
        highlighter = nullptr;
        names->hide();
        pause->stop();
        answers.reset();
        knownNames.reset();
        edits.clear();
    }
    underlineErrors();
    placeColumn();
    markLines();
}

void WorksheetEditor::setColumnStart(TColumnStart Start) {
    start = std::move(Start);
    if (shown) requestAnswers();
}

void WorksheetEditor::noteWholeText() {
    edits.clear();
    BlockEdit whole{0, std::numeric_limits<int>::max(), {}};
    whole.blocks.reserve(blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        whole.blocks.append(block.text());
    edits.push_back(std::move(whole));
    copiedBlocks = blockCount();
}

void WorksheetEditor::noteEdit(int Position, int Added) {
    if (!shown) return;
    // The blocks from the one the change starts in to the one it ends in are copied again; the
    // blocks after them are those that followed the change before it.
    const QTextBlock first = document()->findBlock(Position);
    QTextBlock last = document()->findBlock(Position + Added);
    if (!first.isValid()) return noteWholeText();
    if (!last.isValid()) last = document()->lastBlock();
    const int count = blockCount();
    BlockEdit edit{first.blockNumber(),
                   last.blockNumber() - first.blockNumber() + 1 + copiedBlocks - count,
                   {}};
    for (QTextBlock block = first;; block = block.next()) {
        edit.blocks.append(block.text());
        if (block == last) break;
    }
    copiedBlocks = count;
    edits.push_back(std::move(edit));
}

void WorksheetEditor::requestAnswers() {
    pause->stop();
    edited = false;
    // A change the signals did not tell of: the copy starts afresh.
    if (copiedBlocks != blockCount()) noteWholeText();
    latestRequest = runner->request(std::move(edits), start, DecimalSeparator());
    edits.clear();
}

void WorksheetEditor::takeAnswers(const std::shared_ptr<const ColumnAnswers>& Answers) {
    if (!shown || Answers->request != latestRequest) return;
    // The answers before these are let go of here and freed on the column's thread.
    const std::shared_ptr<const ColumnAnswers> before = std::exchange(answers, Answers);
    // Only the rows whose answers changed are drawn again.
    for (const VisibleLine& line : visibleLines()) {
        if (!SameAnswer(AnswerIn(before.get(), line.number, line.part),
                        answerOf(line.number, line.part))) {
            column->update(0, static_cast<int>(line.firstRow.top()), column->width(),
                           static_cast<int>(line.firstRow.height()) + 1);
        }
    }
    // A long worksheet knows many names: they are passed on only when they changed.
    if (answers->known != knownNames) {
        const bool next = knownNames && answers->known->number == knownNames->number + 1;
        knownNames = answers->known;
        highlighter->setKnownNames(knownNames->set, next ? &knownNames->changed : nullptr);
        names->setVariables(knownNames->list);
        refreshColours();
    }
    underlineErrors();
    markLines();
    emit answersChanged();
}

bool WorksheetEditor::answersCurrent() const {
    return !shown || (answers && answers->request == latestRequest && !edited);
}

const TLineAnswer* WorksheetEditor::answerOf(int Line, int Part) const {
    return AnswerIn(answers.get(), Line, Part);
}

std::pair<int, int> WorksheetEditor::placeOf(int Index) const {
    const std::vector<int>& starts = answers->blockStarts;
    if (starts.empty()) return {Index, 0};
    const int line = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), Index) -
                                      starts.begin()) - 1;
    return {line, Index - starts[static_cast<std::size_t>(line)]};
}

int WorksheetEditor::firstFailingLine() const {
    return answers && !answers->errorLines.empty() ? answers->errorLines.front() : -1;
}

QString WorksheetEditor::resultToCopy(int Line, int Part) const {
    if (const TLineAnswer* answer = answerOf(Line, Part);
        answer && answer->Kind == TLineAnswer::TKind::Value) {
        return QString::fromStdString(ResultAsLiteral(answer->Value));
    }
    // Compute's own result: the text after the line's cut, read with the decimal point.
    const QTextBlock block = document()->findBlockByNumber(Line);
    if (!block.isValid()) return {};
    const QString text = block.text();
    const int from = PartStart(text, Part);
    if (from < 0) return {};
    const std::string line = ComputeBytesOf(QStringView(text).mid(from, PartLength(text, from)));
    if (IsComment(line)) return {};
    std::string result = StripBlanks(std::string_view(line).substr(CutResultLength(line)));
    if (result.empty() || result[0] != ':') return {};
    result.erase(0, 1);
    std::replace(result.begin(), result.end(), DecimalSeparator(), '.');
    return TextOfBytes(result);
}

int WorksheetEditor::PartAt(const QTextCursor& Caret) {
    return static_cast<int>(
        QStringView(Caret.block().text()).left(Caret.positionInBlock()).count(QChar::LineSeparator));
}

QList<WorksheetEditor::VisibleLine> WorksheetEditor::visibleLines() const {
    QList<VisibleLine> lines;
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > bottom) break;
        if (!block.isVisible()) continue;
        const QString text = block.text();
        const QTextLayout& layout = *block.layout();
        // The first row of each part of a wrapped line, in any font.
        for (int part = 0, from = 0; from >= 0; from = PartStart(text, ++part)) {
            const QTextLine row = layout.lineCount() == 0 ? QTextLine()
                                  : part == 0         ? layout.lineAt(0)
                                                      : layout.lineForTextPosition(from);
            const qreal height = row.isValid() ? row.height() : bounds.height();
            lines.append({block.blockNumber(),
                          QRectF(0, bounds.top() + (row.isValid() ? row.y() : 0), 0, height),
                          part});
        }
    }
    return lines;
}

void WorksheetEditor::refreshColours() {
    // Colouring a line again lays it out again, which asks for an update that lands here.
    if (!highlighter || refreshing) return;
    const QScopedValueRollback guard(refreshing, true);
    // Asking each line's place instead would lay out lines that wait to be painted.
    const int rows = rowsInView();
    QTextBlock block = firstVisibleBlock();
    for (int row = 0; row < rows && block.isValid(); ++row, block = block.next())
        highlighter->refresh(block);
}

int WorksheetEditor::rowsInView() const {
    // No line is lower than a row: as many lines as rows fit are in view at most.
    return viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 2;
}

void WorksheetEditor::placeColumn() {
    // Font and palette changes arrive while the constructor still sets the editor up.
    if (!column) return;
    const int width = shown ? column->preferredWidth() : 0;
    if (viewportMargins().right() != width) setViewportMargins(0, 0, width, 0);
    const QRect area = viewport()->geometry();
    column->setGeometry(area.right() + 1, area.top(), width, area.height());
}

void WorksheetEditor::resizeEvent(QResizeEvent* Event) {
    QPlainTextEdit::resizeEvent(Event);
    placeColumn();
}

void WorksheetEditor::changeEvent(QEvent* Event) {
    QPlainTextEdit::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) placeColumn();
    if (Event->type() == QEvent::PaletteChange && highlighter) {
        highlighter->setPalette(palette());
        underlineErrors();
        markLines();
    }
}

void WorksheetEditor::keyPressEvent(QKeyEvent* Event) {
    if (shown && names->takesKey(*Event)) {
        // The offer's popup takes the key itself.
        Event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(Event);
    if (!shown) return;
    if (!Event->text().isEmpty() || Event->key() == Qt::Key_Backspace) {
        names->offer();
    } else {
        names->hide();
    }
}

void WorksheetEditor::underlineErrors() {
    errorMarks.clear();
    if (!shown || !answers) return;
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setUnderlineColor(ErrorColour(palette()));
    for (const int index : answers->errorLines) {
        if (errorMarks.size() >= kMostUnderlined) break;
        const TLineAnswer& answer = answers->lines[static_cast<std::size_t>(index)];
        const auto [line, part] = placeOf(index);
        const QTextBlock block = document()->findBlockByNumber(line);
        if (!block.isValid()) break;
        const QString text = block.text();
        const int from = PartStart(text, part);
        if (from < 0) continue;
        const int room = PartLength(text, from);
        const int offset = std::min(static_cast<int>(answer.Piece.Offset), room);
        // A piece of no length (a missing name) still gets one character marked.
        const int length = std::max(static_cast<int>(answer.Piece.Length), 1);
        errorMarks.append(Selection(document(), block.position() + from + offset,
                                    std::min(length, room - offset), wavy));
    }
}

void WorksheetEditor::markLines() {
    QList<QTextEdit::ExtraSelection> marks = errorMarks;
    int bracket = 0, partner = 0;
    if (shown && MatchingBrackets(textCursor(), bracket, partner)) {
        QTextCharFormat matched;
        QColor background = palette().color(QPalette::Highlight);
        background.setAlpha(90);
        matched.setBackground(background);
        marks.append(Selection(document(), bracket, 1, matched));
        marks.append(Selection(document(), partner, 1, matched));
    }
    setExtraSelections(marks);
}

}  // namespace quenmar
