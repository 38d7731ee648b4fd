/*
 * Replaces a message box label with a read-only text view that copies the label's look and reports
 * a size fitted to its text. The size functions build on each other: sizeHint picks a width,
 * heightForWidth caps the height, and both rest on measurements made on a cloned document and
 * cached. Changes of text or font must reset those caches, or the box would be laid out for the
 * old content.
 */
#include "dialogs/message_text_view.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>
#include <memory>

namespace quenmar {

MessageTextView::MessageTextView(const QLabel& Label) : QTextEdit(Label.parentWidget()) {
    setObjectName(Label.objectName() + QStringLiteral("_view"));
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Without the document's default margin the text starts where the label's did, and the
    // measured sizes hold the text alone.
    document()->setDocumentMargin(0);
    setFont(Label.font());
    QPalette colours = Label.palette();
    // A label draws with WindowText but a text edit with Text, so the colour is carried over to
    // the role used here.
    colours.setColor(QPalette::Text, colours.color(QPalette::WindowText));
    setPalette(colours);
    // The box's own background shows through instead of a text field's.
    viewport()->setAutoFillBackground(false);
    setTextInteractionFlags(Label.textInteractionFlags());
    setFocusPolicy(Label.focusPolicy());
    setPlainText(Label.text());
    // A width of -1 marks an answer as stale. cachedHeight needs no reset, since it is read only
    // after cachedWidth has matched.
    connect(document(), &QTextDocument::contentsChanged, this,
            [this] { cachedUnwrappedWidth = cachedWidth = -1; });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MessageTextView* MessageTextView::ReplaceLabel(QLabel& Label) {
    auto* view = new MessageTextView(Label);
    // replaceWidget hands back the layout item that held the label, and the caller owns it; the
    // label itself is not deleted. It returns null when the label is not found, which delete
    // accepts.
    if (QLayout* layout = Label.parentWidget() ? Label.parentWidget()->layout() : nullptr)
        delete layout->replaceWidget(&Label, view);
    Label.hide();
    return view;
}

int MessageTextView::textHeight(int Width) const {
    if (Width != cachedWidth) {
        // Measuring on a clone leaves the layout of the displayed document alone while the box
        // tries out widths.
        const std::unique_ptr<QTextDocument> laidOut(document()->clone());
        laidOut->setTextWidth(Width);
        cachedHeight = static_cast<int>(std::ceil(laidOut->size().height()));
        cachedWidth = Width;
    }
    return cachedHeight;
}

int MessageTextView::unwrappedWidth() const {
    if (cachedUnwrappedWidth < 0) {
        const std::unique_ptr<QTextDocument> laidOut(document()->clone());
        // A text width of -1 turns wrapping off, so the ideal width is that of the longest line.
        laidOut->setTextWidth(-1);
        cachedUnwrappedWidth = static_cast<int>(std::ceil(laidOut->idealWidth()));
    }
    return cachedUnwrappedWidth;
}

void MessageTextView::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange) {
        cachedUnwrappedWidth = cachedWidth = -1;
        // Tells the surrounding layout to ask for the size again, as the new font changes it.
        updateGeometry();
    }
    QTextEdit::changeEvent(Event);
}

// As wide as a message box lets a word-wrapped label grow: half the screen, at most 500 pixels.
int MessageTextView::widestWidth() const {
    return std::min(screen()->availableGeometry().width() / 2, 500);
}

int MessageTextView::tallestHeight() const { return screen()->availableGeometry().height() / 3; }

int MessageTextView::heightForWidth(int Width) const {
    return std::min(textHeight(Width), tallestHeight());
}

// On a screen with 1920 × 1080 available, text 820 wide gets min(820, min(960, 500)) = 500 and at
// most 1080 / 3 = 360 in height; text 200 wide stays at 200.
QSize MessageTextView::sizeHint() const {
    const int width = std::min(unwrappedWidth(), widestWidth());
    return {width, heightForWidth(width)};
}

// The hint is also the minimum, so the layout cannot squeeze the view below the size its text asks
// for.
QSize MessageTextView::minimumSizeHint() const { return sizeHint(); }

// The selection as it stands in the text: Qt's plain-text copy would turn a no-break space into
// a blank.
QMimeData* MessageTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    // Raw text separates paragraphs with U+2029, which becomes a line feed so that other programs
    // see ordinary line ends.
    data->setText(textCursor().selection().toRawText().replace(QChar::ParagraphSeparator, u'\n'));
    return data;
}

}  // namespace quenmar
