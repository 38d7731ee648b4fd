#include "main_window.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "about_box.h"
#include "help_window.h"
#include "editor_text.h"
#include "error_box.h"
#include "fonts.h"
#include "quenmar/decimal_separator.h"

namespace quenmar {

namespace {

constexpr int BannerWidth = 30;

const QStringList& ExampleLines() {
    static const QStringList lines = {
        QStringLiteral("x=1+2*sin(0.7)"),
        QStringLiteral("y=100"),
        QStringLiteral("z=x+y"),
        QStringLiteral("/ some comment if needed"),
        QStringLiteral("y=x*10"),
        QStringLiteral("x="),
        QStringLiteral("a1=Ln(10)"),
        QStringLiteral("a2=Log2(10)"),
        QStringLiteral("a3=Log10(10)"),
        QStringLiteral("a4=LogN(10,100)"),
        QStringLiteral("a5=IntPower(2,3)"),
        QStringLiteral("a6=Power(2.1,3.4)"),
        QStringLiteral("/ argument for sin, cos, tan, cotan in radians, so sin(90 deg) is"),
        QStringLiteral("sin(90 * 2*Pi/360)"),
        QStringLiteral("Min(1,2)"),
        QStringLiteral("Max(1,2)"),
        QStringLiteral("Abs(-1)"),
        QStringLiteral("Trunc(5.789)"),
        QStringLiteral("Int(5.7)"),
        QStringLiteral("Sqr(4)"),
        QStringLiteral("Sqrt(4)"),
        QStringLiteral("RANDOM(1)"),
        QStringLiteral("Rnd(100)"),
        QStringLiteral("exp(1)"),
        QStringLiteral("sin(cos(exp(-0.3)))"),
    };
    return lines;
}

// The separator the user's regional settings name; "." when they name none that is one byte.
char SystemDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point[0].unicode() <= 0xFF)
        return static_cast<char>(point[0].unicode());
    return '.';
}

// The side banner at Height pixels: a gradient from silver at the left to black at the right,
// with the title running upward in white.
QImage DrawSideBanner(int Height) {
    QImage picture(BannerWidth, Height, QImage::Format_RGB32);
    QPainter canvas(&picture);
    FillGradient(canvas, {0, 0, BannerWidth, Height}, Qt::black, QColor(192, 192, 192), true);
    DrawEmbossedText(canvas, {3, 0, BannerWidth, Height}, QStringLiteral("Quenmar"), true, 15,
                     Qt::white, 90);
    return picture;
}

QToolButton* CreateSpeedButton(QWidget* Parent, const QString& Name, const QString& Caption,
                               int Left) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setText(Caption);
    button->setGeometry(Left, 8, 105, 25);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TForm1::TForm1(QWidget* Parent) : QMainWindow(Parent) {
    setWindowTitle(QStringLiteral("Quenmar"));
    CreateWidgets();
    CreateMenu();
    CreateFileDialogs();

    // 590 × 351 below the menu bar; the frame brings the outer size to about 598 × 405.
    resize(590, 351 + menuBar()->sizeHint().height());
    QRect outer(0, 0, 598, 405);
    outer.moveCenter(QApplication::primaryScreen()->geometry().center());
    move(outer.topLeft());

    SetDecimalSeparator(SystemDecimalSeparator());
    FormCreate();
}

void TForm1::SetSideWindows(THelpForm& Help, TAboutBox& About) {
    HelpForm = &Help;
    AboutBox = &About;
}

void TForm1::CreateWidgets() {
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    setCentralWidget(client);

    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setMinimumWidth(BannerWidth);

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(WorksheetFont());
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setMinimumWidth(30);
    // The selection keeps its colours while another widget has the focus.
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    Memo1->setPalette(palette);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(Image1);
    Splitter1->addWidget(Memo1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The banner fills the splitter's height, which is final only once the window's layout ran.
    Splitter1->installEventFilter(this);
    clientLayout->addWidget(Splitter1, 1);

    Panel1 = new QFrame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(41);
    clientLayout->addWidget(Panel1);
    SpeedButton1 =
        CreateSpeedButton(Panel1, QStringLiteral("SpeedButton1"), QStringLiteral("&Compute"), 35);
    SpeedButton2 = CreateSpeedButton(Panel1, QStringLiteral("SpeedButton2"),
                                     QStringLiteral("&Show examples"), 159);
    SpeedButton3 =
        CreateSpeedButton(Panel1, QStringLiteral("SpeedButton3"), QStringLiteral("C&lear"), 280);
    ConnectCommand(SpeedButton1, &TForm1::SpeedButton1Click);
    ConnectCommand(SpeedButton2, &TForm1::SpeedButton2Click);
    ConnectCommand(SpeedButton3, &TForm1::SpeedButton3Click);

    Panel2 = new QFrame;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(103);
    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addStretch(1);
    panelLayout->addWidget(Panel2);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("E&xit"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(15, 7, 75, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    setTabOrder(Memo1, BitBtn1);
    Memo1->setFocus();
}

void TForm1::CreateMenu() {
    QMenu* file1 = menuBar()->addMenu(QStringLiteral("&File"));
    file1->setObjectName(QStringLiteral("File1"));
    const auto addEntry = [this](QAction* Action, const QString& Name, void (TForm1::*Handler)()) {
        Action->setObjectName(Name);
        ConnectCommand(Action, Handler);
    };
    addEntry(file1->addAction(QStringLiteral("&Open")), QStringLiteral("Open1"),
             &TForm1::Open1Click);
    addEntry(file1->addAction(QStringLiteral("&Save")), QStringLiteral("Save1"),
             &TForm1::Save1Click);
    addEntry(file1->addAction(QStringLiteral("S&ave As")), QStringLiteral("SaveAs1"),
             &TForm1::SaveAs1Click);
    file1->addSeparator()->setObjectName(QStringLiteral("N1"));
    // Both letters are marked, as in the caption "&E&xit"; the menu takes the first, E, as the
    // entry's key and shows "Exit".
    addEntry(file1->addAction(QStringLiteral("&E&xit")), QStringLiteral("Exit1"),
             &TForm1::Exit1Click);
    addEntry(menuBar()->addAction(QStringLiteral("F&ont")), QStringLiteral("Font1"),
             &TForm1::Font1Click);
    addEntry(menuBar()->addAction(QStringLiteral("&Help")), QStringLiteral("Help1"),
             &TForm1::Help1Click);
    addEntry(menuBar()->addAction(QStringLiteral("&About")), QStringLiteral("About1"),
             &TForm1::About1Click);
}

void TForm1::ConnectCommand(QAction* Action, void (TForm1::*Handler)()) {
    connect(Action, &QAction::triggered, this,
            [this, Handler] { RunCommand(this, [this, Handler] { (this->*Handler)(); }); });
}

void TForm1::ConnectCommand(QToolButton* Button, void (TForm1::*Handler)()) {
    connect(Button, &QToolButton::clicked, this,
            [this, Handler] { RunCommand(this, [this, Handler] { (this->*Handler)(); }); });
}

void TForm1::closeEvent(QCloseEvent* Event) {
    // A failed save on the way out keeps the window open, so the user can choose again.
    if (RunCommand(this, [this] { FormClose(); })) {
        Event->accept();
    } else {
        Event->ignore();
    }
}

void TForm1::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::LocaleChange) SetDecimalSeparator(SystemDecimalSeparator());
    QMainWindow::changeEvent(Event);
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Splitter1 && Event->type() == QEvent::Resize) FormResize();
    return QMainWindow::eventFilter(Watched, Event);
}

void TForm1::FormResize() {
    const int height = Splitter1->height();
    Image1->setPixmap(height > 0 ? QPixmap::fromImage(DrawSideBanner(height)) : QPixmap());
    // A banner widened by the splitter goes back to its painted width.
    Splitter1->setSizes({BannerWidth, std::max(Splitter1->width() - BannerWidth, 0)});
}

void TForm1::SpeedButton2Click() {
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    QString examples = ExampleLines().join(u'\n');
    if (!Memo1->document()->isEmpty() && !EditorText(*Memo1).endsWith(u'\n')) {
        examples.prepend(u'\n');
    }
    cursor.insertText(examples);
    Memo1->moveCursor(QTextCursor::Start);
}

void TForm1::SpeedButton3Click() { Memo1->clear(); }

void TForm1::Exit1Click() { close(); }

void TForm1::Font1Click() {
    // The dialog lists real families only; "Courier New" may be a substitute's alias here.
    QFont current = Memo1->font();
    current.setFamily(QFontInfo(current).family());
    bool confirmed = false;
    const QFont font = QFontDialog::getFont(&confirmed, current, this, QString(),
                                            QFontDialog::DontUseNativeDialog);
    if (confirmed) Memo1->setFont(font);
}

void TForm1::Help1Click() {
    HelpForm->show();
    HelpForm->raise();
    HelpForm->activateWindow();
}

void TForm1::About1Click() { AboutBox->exec(); }

}  // namespace quenmar
