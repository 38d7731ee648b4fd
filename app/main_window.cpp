#include "main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "about_box.h"
#include "banner.h"
#include "editor_text.h"
#include "error_box.h"
#include "help_window.h"
#include "latin1_text.h"
#include "modal_dialog_restorer.h"
#include "quenmar/decimal_separator.h"
#include "settings_keys.h"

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
    new ModalDialogRestorer(*this);
    createAnswerParts();

    // 590 × 351 below the menu bar (and above the status bar the results column brings); the
    // frame brings the outer size to about 598 × 405.
    resize(590, 351 + menuBar()->sizeHint().height() + statusBarHeight());
    QRect outer(0, 0, 598, 405);
    outer.moveCenter(QApplication::primaryScreen()->geometry().center());
    move(outer.topLeft());

    worksheetEditor->clear();
    taskFileName.clear();
    restoreSettings();
}

void MainWindow::restoreSettings() {
    const QSettings settings;
    if (QFont font; settings.contains(setting::WorksheetFont) &&
                    font.fromString(settings.value(setting::WorksheetFont).toString())) {
        worksheetEditor->setFont(font);
    }
    restoreGeometry(settings.value(setting::WindowGeometry).toByteArray());
    const QString folder = settings.value(setting::LastFolder).toString();
    if (!folder.isEmpty() && QDir(folder).exists()) {
        openDialog->setDirectory(folder);
        saveDialog->setDirectory(folder);
    }
    fillRecentMenu();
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
    // The picture follows the window's height and must never hold the window at its size: the
    // banner asks for no height of its own.
    banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    worksheetEditor = new WorksheetEditor;

    bannerSplitter = new QSplitter(Qt::Horizontal);
    bannerSplitter->setObjectName(QStringLiteral("bannerSplitter"));
    bannerSplitter->setHandleWidth(4);
    bannerSplitter->setChildrenCollapsible(false);
    bannerSplitter->addWidget(banner);
    bannerSplitter->addWidget(worksheetEditor);
    bannerSplitter->setStretchFactor(0, 0);
    bannerSplitter->setStretchFactor(1, 1);
    bannerSplitter->setMinimumHeight(BannerMinimumHeight());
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
    connect(showExamplesButton, &QToolButton::clicked, this,
            [this] { runCommand([this] { showExamples(); }); });
    connect(clearButton, &QToolButton::clicked, this,
            [this] { runCommand([this] { clearWorksheet(); }); });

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

    // Narrower than this, the Exit button would cover Clear.
    commandBar->setMinimumWidth(clearButton->geometry().right() + 1 + exitPanel->width() +
                                2 * commandBar->frameWidth());
    // The splitter cannot squeeze the editor below that width either: the banner's strip would
    // take the room of the worksheet and leave it too narrow to work in.
    worksheetEditor->setMinimumWidth(commandBar->minimumWidth());

    setTabOrder(worksheetEditor, exitButton);
    worksheetEditor->setFocus();
}

void MainWindow::createMenu() {
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    computeAction = addCommand(fileMenu, QStringLiteral("&Compute"),
                               QStringLiteral("computeAction"), &MainWindow::computeWorksheet);
    // The keypad's Enter works as Return does. A menu shows one shortcut of an entry, so the
    // entry names the first two itself, after a tab.
    const QList<QKeySequence> computeKeys = {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                             QKeySequence(Qt::Key_F9),
                                             QKeySequence(Qt::CTRL | Qt::Key_Enter)};
    computeAction->setShortcuts(computeKeys);
    computeAction->setText(
        computeAction->text() + u'\t' + computeKeys[0].toString(QKeySequence::NativeText) +
        QStringLiteral(", ") + computeKeys[1].toString(QKeySequence::NativeText));
    connect(computeButton, &QToolButton::clicked, computeAction, &QAction::trigger);
    fileMenu->addSeparator();
    addCommand(fileMenu, QStringLiteral("&Open"), QStringLiteral("openAction"),
               &MainWindow::openTaskFile)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    recentMenu = fileMenu->addMenu(QStringLiteral("&Recent"));
    recentMenu->setObjectName(QStringLiteral("recentMenu"));
    addCommand(fileMenu, QStringLiteral("&Save"), QStringLiteral("saveAction"),
               &MainWindow::saveTaskFile)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addCommand(fileMenu, QStringLiteral("S&ave As"), QStringLiteral("saveAsAction"),
               &MainWindow::saveTaskFileAs)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    fileMenu->addSeparator();
    // Both letters are marked, as in the caption "&E&xit"; the menu takes the first, E, as the
    // entry's key and shows "Exit".
    QAction* exitAction = fileMenu->addAction(QStringLiteral("&E&xit"));
    exitAction->setObjectName(QStringLiteral("exitAction"));
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    addCommand(nullptr, QStringLiteral("F&ont"), QStringLiteral("fontAction"),
               &MainWindow::chooseFont);
    // The help window takes the focus itself.
    addCommand(nullptr, QStringLiteral("&Help"), QStringLiteral("helpAction"),
               &MainWindow::showHelp, FocusAfter::Unchanged)
        ->setShortcut(QKeySequence(Qt::Key_F1));
    addCommand(nullptr, QStringLiteral("&About"), QStringLiteral("aboutAction"),
               &MainWindow::showAbout);
}

QAction* MainWindow::addCommand(QMenu* Menu, const QString& Caption, const QString& Name,
                                void (MainWindow::*Handler)(), FocusAfter Focus) {
    // Without a menu the command sits on the menu bar itself.
    QAction* action = Menu ? Menu->addAction(Caption) : menuBar()->addAction(Caption);
    action->setObjectName(Name);
    connect(action, &QAction::triggered, this,
            [this, Handler, Focus] { runCommand([this, Handler] { (this->*Handler)(); }, Focus); });
    return action;
}

bool MainWindow::runCommand(const std::function<void()>& Command, FocusAfter Focus) {
    const bool finished = RunCommand(this, Command);
    if (Focus == FocusAfter::Editor) returnFocusToEditor();
    return finished;
}

void MainWindow::returnFocusToEditor() {
    // A file dialog's name completion can outlive the dialog as a popup over this window, where
    // it would take the next keystrokes.
    for (QFileDialog* dialog : {openDialog, saveDialog}) {
        const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name && name->completer() && name->completer()->popup()) {
            name->completer()->popup()->hide();
        }
    }
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (!isVisible()) return;
    activateWindow();
    worksheetEditor->setFocus(Qt::OtherFocusReason);
}

void MainWindow::closeEvent(QCloseEvent* Event) {
    // Cancel, a cancelled save dialog and a failed save all keep the window open with its text.
    bool mayClose = false;
    runCommand([this, &mayClose] { mayClose = settleWorksheet(TextGoes::WithTheWindow); },
               FocusAfter::Unchanged);
    if (!mayClose) {
        Event->ignore();
        returnFocusToEditor();
        return;
    }
    QSettings().setValue(setting::WindowGeometry, saveGeometry());
    Event->accept();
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

void MainWindow::clearWorksheet() {
    // One edit that Ctrl+Z takes back, unlike clear(), which forgets the undo history.
    QTextCursor cursor(worksheetEditor->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void MainWindow::chooseFont() {
    // The dialog lists real families only; "Courier New" may be a substitute's alias here.
    QFont current = worksheetEditor->font();
    current.setFamily(QFontInfo(current).family());
    bool confirmed = false;
    const QFont font = QFontDialog::getFont(&confirmed, current, this, QString(),
                                            QFontDialog::DontUseNativeDialog);
    if (!confirmed) return;
    worksheetEditor->setFont(font);
    QSettings().setValue(setting::WorksheetFont, font.toString());
}

void MainWindow::showHelp() {
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}

void MainWindow::showAbout() { aboutBox->exec(); }

}  // namespace quenmar
