#include "main_window.h"

#include <QApplication>
#include <QFile>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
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
#include "banner.h"
#include "editor_text.h"
#include "error_box.h"
#include "fonts.h"
#include "help_window.h"
#include "latin1_text.h"
#include "quenmar/decimal_separator.h"

namespace quenmar {

namespace {

// The lines "Show examples" appends: the bundled example worksheet, built into the program.
QString ExampleText() {
    QFile file(QStringLiteral(":/examples.tsk"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return EditorTextOfTaskBytes(std::string_view(bytes.constData(), bytes.size()));
}

QToolButton* CreateCommandButton(QWidget* Parent, const QString& Name, const QString& Caption,
                                 int Left) {
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setText(Caption);
    button->setGeometry(Left, 8, 105, 25);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

MainWindow::MainWindow(QWidget* Parent) : QMainWindow(Parent) {
    setWindowTitle(QStringLiteral("Quenmar"));
    createWidgets();
    createMenu();
    createFileDialogs();

    // 590 × 351 below the menu bar; the frame brings the outer size to about 598 × 405.
    resize(590, 351 + menuBar()->sizeHint().height());
    QRect outer(0, 0, 598, 405);
    outer.moveCenter(QApplication::primaryScreen()->geometry().center());
    move(outer.topLeft());

    SetDecimalSeparator(ReadSystemDecimalSeparator());
    worksheetEditor->clear();
    taskFileName.clear();
}

void MainWindow::setSideWindows(HelpWindow& Help, AboutBox& About) {
    helpWindow = &Help;
    aboutBox = &About;
}

void MainWindow::createWidgets() {
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    setCentralWidget(client);

    banner = new QLabel;
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    banner->setMinimumWidth(BannerWidth);

    worksheetEditor = new QPlainTextEdit;
    worksheetEditor->setObjectName(QStringLiteral("worksheetEditor"));
    worksheetEditor->setFont(WorksheetFont());
    worksheetEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    worksheetEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    worksheetEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    worksheetEditor->setMinimumWidth(30);
    // The selection keeps its colours while another widget has the focus.
    QPalette palette = worksheetEditor->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    worksheetEditor->setPalette(palette);

    bannerSplitter = new QSplitter(Qt::Horizontal);
    bannerSplitter->setObjectName(QStringLiteral("bannerSplitter"));
    bannerSplitter->setHandleWidth(4);
    bannerSplitter->setChildrenCollapsible(false);
    bannerSplitter->addWidget(banner);
    bannerSplitter->addWidget(worksheetEditor);
    bannerSplitter->setStretchFactor(0, 0);
    bannerSplitter->setStretchFactor(1, 1);
    // The banner fills the splitter's height, which is final only once the window's layout ran.
    bannerSplitter->installEventFilter(this);
    clientLayout->addWidget(bannerSplitter, 1);

    commandBar = new QFrame;
    commandBar->setObjectName(QStringLiteral("commandBar"));
    commandBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    commandBar->setFixedHeight(41);
    clientLayout->addWidget(commandBar);
    computeButton = CreateCommandButton(commandBar, QStringLiteral("computeButton"),
                                        QStringLiteral("&Compute"), 35);
    showExamplesButton = CreateCommandButton(commandBar, QStringLiteral("showExamplesButton"),
                                             QStringLiteral("&Show examples"), 159);
    clearButton = CreateCommandButton(commandBar, QStringLiteral("clearButton"),
                                      QStringLiteral("C&lear"), 280);
    connectCommand(computeButton, &MainWindow::computeWorksheet);
    connectCommand(showExamplesButton, &MainWindow::showExamples);
    connectCommand(clearButton, &MainWindow::clearWorksheet);

    exitPanel = new QFrame;
    exitPanel->setObjectName(QStringLiteral("exitPanel"));
    exitPanel->setFixedWidth(103);
    auto* panelLayout = new QHBoxLayout(commandBar);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addStretch(1);
    panelLayout->addWidget(exitPanel);

    exitButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                 QStringLiteral("E&xit"), exitPanel);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    exitButton->setGeometry(15, 7, 75, 25);
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);

    setTabOrder(worksheetEditor, exitButton);
    worksheetEditor->setFocus();
}

void MainWindow::createMenu() {
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    const auto addCommand = [this](QAction* Action, const QString& Name,
                                   void (MainWindow::*Handler)()) {
        Action->setObjectName(Name);
        connectCommand(Action, Handler);
    };
    addCommand(fileMenu->addAction(QStringLiteral("&Open")), QStringLiteral("openAction"),
               &MainWindow::openTaskFile);
    addCommand(fileMenu->addAction(QStringLiteral("&Save")), QStringLiteral("saveAction"),
               &MainWindow::saveTaskFile);
    addCommand(fileMenu->addAction(QStringLiteral("S&ave As")), QStringLiteral("saveAsAction"),
               &MainWindow::saveTaskFileAs);
    fileMenu->addSeparator();
    // Both letters are marked, as in the caption "&E&xit"; the menu takes the first, E, as the
    // entry's key and shows "Exit".
    QAction* exitAction = fileMenu->addAction(QStringLiteral("&E&xit"));
    exitAction->setObjectName(QStringLiteral("exitAction"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    addCommand(menuBar()->addAction(QStringLiteral("F&ont")), QStringLiteral("fontAction"),
               &MainWindow::chooseFont);
    addCommand(menuBar()->addAction(QStringLiteral("&Help")), QStringLiteral("helpAction"),
               &MainWindow::showHelp);
    addCommand(menuBar()->addAction(QStringLiteral("&About")), QStringLiteral("aboutAction"),
               &MainWindow::showAbout);
}

void MainWindow::connectCommand(QAction* Action, void (MainWindow::*Handler)()) {
    connect(Action, &QAction::triggered, this,
            [this, Handler] { RunCommand(this, [this, Handler] { (this->*Handler)(); }); });
}

void MainWindow::connectCommand(QToolButton* Button, void (MainWindow::*Handler)()) {
    connect(Button, &QToolButton::clicked, this,
            [this, Handler] { RunCommand(this, [this, Handler] { (this->*Handler)(); }); });
}

void MainWindow::closeEvent(QCloseEvent* Event) {
    // A failed save on the way out keeps the window open, so the user can choose again.
    if (RunCommand(this, [this] { offerToSave(); })) {
        Event->accept();
    } else {
        Event->ignore();
    }
}

void MainWindow::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::LocaleChange) SetDecimalSeparator(ReadSystemDecimalSeparator());
    QMainWindow::changeEvent(Event);
}

bool MainWindow::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == bannerSplitter && Event->type() == QEvent::Resize) paintBanner();
    return QMainWindow::eventFilter(Watched, Event);
}

void MainWindow::paintBanner() {
    const int height = bannerSplitter->height();
    banner->setPixmap(height > 0 ? QPixmap::fromImage(DrawSideBanner(height)) : QPixmap());
    // A banner widened by the splitter goes back to its painted width.
    bannerSplitter->setSizes({BannerWidth, std::max(bannerSplitter->width() - BannerWidth, 0)});
}

void MainWindow::showExamples() {
    QTextCursor cursor(worksheetEditor->document());
    cursor.movePosition(QTextCursor::End);
    QString examples = ExampleText();
    if (!worksheetEditor->document()->isEmpty() && !EditorText(*worksheetEditor).endsWith(u'\n')) {
        examples.prepend(u'\n');
    }
    cursor.insertText(examples);
    worksheetEditor->moveCursor(QTextCursor::Start);
}

void MainWindow::clearWorksheet() { worksheetEditor->clear(); }

void MainWindow::chooseFont() {
    // The dialog lists real families only; "Courier New" may be a substitute's alias here.
    QFont current = worksheetEditor->font();
    current.setFamily(QFontInfo(current).family());
    bool confirmed = false;
    const QFont font = QFontDialog::getFont(&confirmed, current, this, QString(),
                                            QFontDialog::DontUseNativeDialog);
    if (confirmed) worksheetEditor->setFont(font);
}

void MainWindow::showHelp() {
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void MainWindow::showAbout() { aboutBox->exec(); }

}  // namespace quenmar
