/*
 * Paints the worksheet's answers in a strip beside the editor's text and serves the tooltips and
 * context menu there. It stores no answers: painting, hovering and the menu each ask the editor
 * for its visible lines and their answers, so they follow its current state. Mouse positions are
 * mapped to lines by the same row geometry that painting uses, which relies on the column lying
 * level with the viewport. Copying itself is left to the receiver of copyRequested.
 */
#include "editor/results_column_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include "editor/worksheet_colours.h"
#include "editor/worksheet_editor.h"
#include "files/latin1_text.h"

namespace quenmar {

namespace {

constexpr int kPadding = 6;
// The mark of a failing line, before its message.
const QString kErrorMark = QStringLiteral("\u26A0 ");

}  // namespace

ResultsColumnView::ResultsColumnView(WorksheetEditor& Editor) : QWidget(&Editor), editor(Editor) {
    setObjectName(QStringLiteral("resultsColumn"));
    setAutoFillBackground(false);
}

int ResultsColumnView::preferredWidth() const {
    // Room for a result of the longest usual form, at most two fifths of the editor.
    const int wanted =
        editor.fontMetrics().horizontalAdvance(QStringLiteral("-0.000123456789012345")) +
        2 * kPadding;
    // An editor 300 pixels wide, for example, caps the column at 120.
    return std::min(wanted, editor.width() * 2 / 5);
}

void ResultsColumnView::paintEvent(QPaintEvent* Event) {
    QPainter painter(this);
    const QPalette& colours = editor.palette();
    // The editor's own base, a shade toward its text: a style sheet or theme that sets only the
    // base still gets a column that reads.
    const QColor base = colours.color(QPalette::Base), text = colours.color(QPalette::Text);
    // With black text on a white base each channel comes to 0.95, a light grey.
    painter.fillRect(Event->rect(), QColor::fromRgbF(base.redF() * 0.95 + text.redF() * 0.05,
                                                     base.greenF() * 0.95 + text.greenF() * 0.05,
                                                     base.blueF() * 0.95 + text.blueF() * 0.05));
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(0, 0, 0, height());
    painter.setFont(editor.font());
    const QFontMetrics metrics(editor.font());
    for (const WorksheetEditor::VisibleLine& line : editor.visibleLines()) {
        const TLineAnswer* answer = editor.answerOf(line.number, line.part);
        if (!answer || answer->Kind == TLineAnswer::TKind::Nothing) continue;
        const QRect row(kPadding, static_cast<int>(line.firstRow.top()), width() - 2 * kPadding,
                        static_cast<int>(line.firstRow.height()));
        // The editor often asks for single rows to be drawn again, so rows outside the exposed
        // area are skipped.
        if (!row.intersects(Event->rect())) continue;
        QString text = TextOfBytes(answer->Text);
        QColor colour = colours.color(QPalette::Text);
        if (answer->Kind == TLineAnswer::TKind::Error) {
            // A row has room for one line, so the message is cut at its first line break; the
            // tooltip shows it whole.
            text = kErrorMark + text.section(u'\n', 0, 0);
            colour = ErrorColour(colours);
        }
        // This comes after the error's colour, so a dimmed error loses its red.
        if (answer->Dimmed) colour = colours.color(QPalette::PlaceholderText);
        painter.setPen(colour);
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, row.width()));
    }
}

WorksheetEditor::VisibleLine ResultsColumnView::lineAt(int Y) const {
    // QRectF's bottom is top plus height, so with the strict comparison a Y on the border of two
    // rows belongs to the lower one only.
    for (const WorksheetEditor::VisibleLine& line : editor.visibleLines())
        if (Y >= line.firstRow.top() && Y < line.firstRow.bottom()) return line;
    // answerOf returns nullptr for a negative line, so callers need only their usual null check.
    return {-1, {}, 0};
}

bool ResultsColumnView::event(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const WorksheetEditor::VisibleLine line = lineAt(help->pos().y());
        const TLineAnswer* answer = editor.answerOf(line.number, line.part);
        if (answer && answer->Kind != TLineAnswer::TKind::Nothing) {
            QToolTip::showText(help->globalPos(), TextOfBytes(answer->Text), this);
        } else {
            // A tip left from another row is taken away, and ignoring the event tells Qt that none
            // was shown here.
            QToolTip::hideText();
            Event->ignore();
        }
        return true;
    }
    return QWidget::event(Event);
}

void ResultsColumnView::contextMenuEvent(QContextMenuEvent* Event) {
    const WorksheetEditor::VisibleLine line = lineAt(Event->pos().y());
    const TLineAnswer* answer = editor.answerOf(line.number, line.part);
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("&Copy result"));
    copy->setObjectName(QStringLiteral("copyResultEntry"));
    // The answer is read before the menu opens. exec() runs an event loop in which new answers may
    // replace those the pointer refers to, so afterwards only the line and part numbers are used.
    copy->setEnabled(answer && answer->Kind == TLineAnswer::TKind::Value);
    if (menu.exec(Event->globalPos()) == copy) emit copyRequested(line.number, line.part);
}

}  // namespace quenmar
