/*
 * Builds the help window around a single list widget: the constructor fills it once from
 * HelpLines, sets its look, and lets a margin-free layout stretch it over the window. A private
 * delegate fixes the row height, so the font affects only how the text looks and how wide a row
 * is. Nothing is refreshed later, so a change to the help text belongs in HelpLines.
 */
#include "dialogs/help_window.h"

#include <QListWidget>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "painting/fonts.h"

namespace quenmar {

namespace {

// Every row of the list is 16 pixels high, whatever the font asks for.
class FixedRowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is replaced; the width still comes from the base class, so a long line keeps
    // the room it needs sideways. A larger worksheet font would not make the rows grow, so its
    // letters have to fit in 16 pixels.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        size.setHeight(16);
        return size;
    }
};

}  // namespace

// An empty string makes a blank row as high as the others. The 32 entries take 32 * 16 = 512
// pixels, more than the window's initial height of 387, so the list scrolls at first. Leading
// blanks are part of the text and make the indentation.
QStringList HelpLines() {
    return {
        QStringLiteral("  Examples of expressions:"),
        QStringLiteral("  y = sin(0.7)^2 + (ln(21))^(-3.4)"),
        QStringLiteral("  a1 = 23"),
        QStringLiteral("  a2 = Log10(76.123)"),
        QStringLiteral("  z = a1 * a2 "),
        QString(),
        QStringLiteral("  Variable names ignore case: a1 and A1 name the same variable."),
        QStringLiteral("  Predefined variables:    PI"),
        QStringLiteral("  "),
        QStringLiteral("  Accepted operators: + , - , * , / , ^ , MOD, DIV"),
        QStringLiteral("  [ MOD and DIV implicitly perform a trunc() on their operands ]"),
        QString(),
        QStringLiteral("  The following functions are supported; it doesn't matter"),
        QStringLiteral("  if you use lower or upper case:"),
        QString(),
        QStringLiteral("    COS, SIN, SINH, COSH, TAN, COTAN, ARCTAN, "),
        QString(),
        QStringLiteral("    EXP, LN, LOG10, LOG2, LOGN,"),
        QString(),
        QStringLiteral("    SQRT, SQR, POWER, INTPOWER,"),
        QString(),
        QStringLiteral("    MIN, MAX, ABS, TRUNC, INT, CEIL, FLOOR, "),
        QString(),
        QStringLiteral("    HEAV (heav(x) is 1 for x>=0, 0 for x<0),"),
        QStringLiteral("    SIGN (sign(x) is -1 for x<0, 0 for x=0, 1 for x>0),"),
        QStringLiteral("    ZERO (zero(x) is 0 for x=0, 1 for x<>0),"),
        QStringLiteral("    PH (ph(x) = (t - round(t)) * 2*Pi with t = x*Pi/2),"),
        QStringLiteral("    RND (rnd(x) = int(x) * Random)"),
        QStringLiteral("    RANDOM (random(X) = Random; the argument X is not used)"),
        QString(),
        QStringLiteral("  There is no limit for expression length."),
        QStringLiteral("  You can use bracketing (nestings) up to a level of 20."),
    };
}

// Qt::Window gives the widget a window of its own even when it has a parent; without the flag it
// would be drawn inside that parent.
HelpWindow::HelpWindow(QWidget* Parent) : QWidget(Parent, Qt::Window) {
    setWindowTitle(QStringLiteral("HELP"));
    // The closing of the main window ends the program even while this window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // 582 × 414 outside, less the frame the main window's measures allow for.
    resize(574, 387);
    move(162, 108);

    helpList = new QListWidget(this);
    helpList->setObjectName(QStringLiteral("helpList"));
    helpList->setFrameShape(QFrame::NoFrame);
    helpList->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    helpList->setItemDelegate(new FixedRowHeightDelegate(helpList));
    helpList->setFont(WorksheetFont());
    QPalette palette = helpList->palette();
    // The list paints its background with the Base colour. Setting it in all three groups keeps
    // the button colour when the window loses focus or is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
    }
    helpList->setPalette(palette);
    helpList->addItems(HelpLines());

    // Escape closes (hides) the window, as its close box does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // close() only hides the window because Qt::WA_DeleteOnClose is not set, so the same object,
    // with its list, can be shown again.
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(helpList);
}

}  // namespace quenmar
