#pragma once

#include <QTextEdit>

class QLabel;

namespace quenmar {

// A message box's text, shown in place of the box's own label. The label breaks lines only
// between words, so a long unbroken run (a file's long name) would run past the box's edge or
// widen the box past the screen; this view breaks such a run at any character without adding
// one, so a selection copies the text exactly. Past a third of the screen's height it scrolls.
class MessageTextView : public QTextEdit {
public:
    // Shows Label's text, font, colour and text interaction in Label's place in its parent's
    // layout and hides Label, which keeps the text the box reports and copies with Ctrl+C.
    static MessageTextView* ReplaceLabel(QLabel& Label);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void changeEvent(QEvent* Event) override;

private:
    explicit MessageTextView(const QLabel& Label);

    // The text's height when laid out Width pixels wide, and its widest line unwrapped.
    int textHeight(int Width) const;
    int unwrappedWidth() const;
    int widestWidth() const;
    int tallestHeight() const;

    // Laying out a long text takes a while and the box asks for the same widths again and again:
    // the last answers are kept until the text or its font changes.
    mutable int cachedUnwrappedWidth = -1;
    mutable int cachedWidth = -1;
    mutable int cachedHeight = 0;
};

}  // namespace quenmar
