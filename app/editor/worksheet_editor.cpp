#include "editor/worksheet_editor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "editor/column_runner.h"
#include "editor/name_completer.h"
#include "editor/results_column_view.h"
#include "editor/worksheet_colours.h"
#include "editor/worksheet_highlighter.h"
#include "fonts.h"
#include "latin1_text.h"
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
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        edited = true;
        if (shown) pause->start();
    });
    connect(this, &QPlainTextEdit::updateRequest, column, [this](const QRect&, int) {
        if (!shown) return;
        column->update();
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
        highlighter = new WorksheetHighlighter(document());
        highlighter->setPalette(palette());
        requestAnswers();
    } else {
        delete highlighter;
        highlighter = nullptr;
        names->hide();
        pause->stop();
        answers.reset();
        knownNames.clear();
    }
    underlineErrors();
    placeColumn();
    markLines();
}

void WorksheetEditor::setColumnStart(TColumnStart Start) {
    start = std::move(Start);
    if (shown) requestAnswers();
}

void WorksheetEditor::requestAnswers() {
    pause->stop();
    edited = false;
    latestRequest = runner->request(document()->toRawText(), start, DecimalSeparator());
}

void WorksheetEditor::takeAnswers(const std::shared_ptr<const ColumnAnswers>& Answers) {
    if (!shown || Answers->request != latestRequest) return;
    answers = Answers;
    // A long worksheet knows many names: they are passed on only when they changed.
    if (answers->knownNames != knownNames) {
        knownNames = answers->knownNames;
        QSet<QString> known;
        QStringList variables;
        for (const std::string& name : knownNames) {
            variables.append(TextOfBytes(name));
            known.insert(variables.back());
        }
        highlighter->setKnownNames(known);
        names->setVariables(variables);
        refreshColours();
    }
    column->update();
    underlineErrors();
    markLines();
    emit answersChanged();
}

bool WorksheetEditor::answersCurrent() const {
    return !shown || (answers && answers->request == latestRequest && !edited);
}

const TLineAnswer* WorksheetEditor::answerOf(int Line) const {
    if (!answers || Line < 0 || static_cast<std::size_t>(Line) >= answers->lines.size())
        return nullptr;
    return &answers->lines[static_cast<std::size_t>(Line)];
}

int WorksheetEditor::firstFailingLine() const {
    if (!answers) return -1;
    for (std::size_t i = 0; i < answers->lines.size(); ++i)
        if (answers->lines[i].Kind == TLineAnswer::TKind::Error) return static_cast<int>(i);
    return -1;
}

QString WorksheetEditor::resultToCopy(int Line) const {
    if (const TLineAnswer* answer = answerOf(Line);
        answer && answer->Kind == TLineAnswer::TKind::Value) {
        return QString::fromStdString(ResultAsLiteral(answer->Value));
    }
    // Compute's own result: the text after the line's cut, read with the decimal point.
    const QTextBlock block = document()->findBlockByNumber(Line);
    if (!block.isValid()) return {};
    const std::string line = ComputeBytesOf(block.text());
    if (IsComment(line)) return {};
    std::string result = StripBlanks(std::string_view(line).substr(CutResultLength(line)));
    if (result.empty() || result[0] != ':') return {};
    result.erase(0, 1);
    std::replace(result.begin(), result.end(), DecimalSeparator(), '.');
    return TextOfBytes(result);
}

QList<WorksheetEditor::VisibleLine> WorksheetEditor::visibleLines() const {
    QList<VisibleLine> lines;
    const QPointF offset = contentOffset();
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = blockBoundingGeometry(block).translated(offset);
        if (bounds.top() > bottom) break;
        if (!block.isVisible()) continue;
        // The first row of a wrapped line, in any font.
        const QTextLine row =
            block.layout()->lineCount() > 0 ? block.layout()->lineAt(0) : QTextLine();
        const qreal height = row.isValid() ? row.height() : bounds.height();
        lines.append({block.blockNumber(),
                      QRectF(0, bounds.top() + (row.isValid() ? row.y() : 0), 0, height)});
    }
    return lines;
}

void WorksheetEditor::refreshColours() {
    if (!highlighter) return;
    const int bottom = viewport()->height();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom) break;
        highlighter->refresh(block);
    }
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
    const int lines = std::min<int>(static_cast<int>(answers->lines.size()), blockCount());
    for (int line = 0; line < lines && errorMarks.size() < kMostUnderlined; ++line) {
        const TLineAnswer& answer = answers->lines[static_cast<std::size_t>(line)];
        if (answer.Kind != TLineAnswer::TKind::Error) continue;
        const QTextBlock block = document()->findBlockByNumber(line);
        const int room = block.length() - 1;
        const int offset = std::min(static_cast<int>(answer.Piece.Offset), room);
        // A piece of no length (a missing name) still gets one character marked.
        const int length = std::max(static_cast<int>(answer.Piece.Length), 1);
        errorMarks.append(Selection(document(), block.position() + offset,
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
