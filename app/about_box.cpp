/*
 * Builds the about box in three stages: CreditLines gathers placed text, with helpers wording the
 * build-dependent lines; DrawAboutPicture paints that text into an image; the AboutBox constructor
 * puts the image and the icon into labels. The children sit at fixed coordinates without a layout,
 * so the window size, the label rectangles and the picture size have to change together. Painting
 * uses fonts and the application palette, so a QApplication must exist first.
 */
#include "about_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include "app_icon.h"
#include "quenmar/block_read.h"

namespace quenmar {

namespace {

QString ToolkitLine() {
    const QString running = QString::fromLatin1(qVersion());
    const QString built = QStringLiteral(QT_VERSION_STR);
    // qVersion() names the library loaded at run time, QT_VERSION_STR the headers compiled
    // against. With A running and B compiled against, the text reads "A (built with B)"; equal
    // versions appear once.
    const QString version =
        running == built ? running : QStringLiteral("%1 (built with %2)").arg(running, built);
    return QStringLiteral("Qt %1, the toolkit of these windows").arg(version);
}

QString MachineCodeLine() {
    const QString assembler = QString::fromLatin1(MachineCodeAssembler());
    return assembler.isEmpty() ? QStringLiteral("without machine code in this build")
                               : QStringLiteral("with machine code by %1").arg(assembler);
}

QString CompilerLine() {
#if defined(__clang__)
    // Clang is tested before __GNUC__ because it defines that macro too and would otherwise be
    // reported as GCC.
    const QString compiler = QStringLiteral("Clang %1.%2.%3")
                                 .arg(__clang_major__)
                                 .arg(__clang_minor__)
                                 .arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    const QString compiler =
        QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    const QString compiler = QStringLiteral("a C++20 compiler");
#endif
    return QStringLiteral("in C++20, compiled by %1").arg(compiler);
}

}  // namespace

QList<CreditLine> CreditLines() {
    return {
        {30, 40, false, QStringLiteral("Quenmar, written by the Quenmar authors")},
        {60, 60, false, QStringLiteral("A worksheet calculator for formulas and variables")},
        {30, 90, true, QStringLiteral("General idea:")},
        {60, 110, false, QStringLiteral("The Quenmar authors")},
        {30, 140, true, QStringLiteral("Instruments used:")},
        {60, 160, false, ToolkitLine()},
        {60, 190, false, QStringLiteral("The Quenmar expression engine, version " QUENMAR_VERSION)},
        {60, 210, false, QStringLiteral("written by the Quenmar authors")},
        {60, 230, false, MachineCodeLine()},
        {60, 250, false, CompilerLine()},
    };
}

QImage DrawAboutPicture() {
    QImage picture(423, 280, QImage::Format_RGB32);
    QPainter canvas(&picture);
    canvas.fillRect(picture.rect(), QApplication::palette().color(QPalette::Button));
    DrawEmbossedText(canvas, {30, 10, 468, 280}, QStringLiteral("Quenmar"), false, 15, Qt::black,
                     0);

    QFont font(QStringLiteral("Arial"), 10);
    font.setStyleHint(QFont::SansSerif);
    for (const CreditLine& line : CreditLines()) {
        // One font object serves the whole loop, so the weight is set for each line; otherwise a
        // bold heading would carry over to the lines below it.
        font.setBold(line.Bold);
        canvas.setFont(font);
        // The rectangle reaches from X to the picture's right edge: 393 pixels wide at X = 30, 363
        // at X = 60. Its height of 40 overlaps the next row, which may start only 20 lower, but
        // top alignment keeps the text in its own row.
        canvas.drawText(QRect(line.X, line.Y, picture.width() - line.X, 40),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.Text);
    }
    return picture;
}

AboutBox::AboutBox(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("About Quenmar"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(473, 321);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // A 32-pixel image centred in 54 pixels covers 11 to 43, so it ends before the picture label,
    // which starts at 45 and overlaps the rest of this label.
    icon->setGeometry(0, 0, 54, 54);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap::fromImage(DrawIconImage(32)));

    // Drawn once here; every showing of the box shows this same picture.
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("aboutPicture"));
    picture->setGeometry(45, 0, 423, 280);
    picture->setPixmap(QPixmap::fromImage(DrawAboutPicture()));

    auto* okButton = new QToolButton(this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setText(QStringLiteral("O&K"));
    okButton->setGeometry(402, 289, 65, 25);
    okButton->setFocusPolicy(Qt::NoFocus);
    connect(okButton, &QToolButton::clicked, this, &QDialog::accept);
}

// QDialog answers Enter by clicking a default QPushButton, and a QToolButton cannot be one, so
// both keys are accepted here. Other keys go on to the base class, where Escape rejects the
// dialog.
void AboutBox::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void AboutBox::showEvent(QShowEvent* Event) {
    // The frame is centred rather than the client area, and on each showing, so a box dragged
    // aside earlier comes back to the middle of its screen.
    QRect frame = frameGeometry();
    frame.moveCenter((screen() ? screen() : QApplication::primaryScreen())->geometry().center());
    move(frame.topLeft());
    QDialog::showEvent(Event);
}

}  // namespace quenmar
