#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>

#include "app_fixture.h"
#include "modal_answers.h"
#include "quenmar/decimal_separator.h"

namespace quenmar::test {
namespace {

// The bundled example worksheet, which "Show examples" appends.
QStringList Examples() {
    return QString::fromLatin1(ReadBytes(QStringLiteral(QUENMAR_EXAMPLES_FILE)))
        .split(QStringLiteral("\r\n"));
}

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, HasItsCaptionSizesAndButtons) {
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar"));
    EXPECT_EQ(Window().centralWidget()->size(), QSize(590, 351));

    auto* commandBar = Child<QWidget>("commandBar");
    EXPECT_EQ(commandBar->geometry(), QRect(0, 310, 590, 41));
    const std::tuple<const char*, const char*, QRect> buttons[] = {
        {"computeButton", "&Compute", QRect(35, 8, 105, 25)},
        {"showExamplesButton", "&Show examples", QRect(159, 8, 105, 25)},
        {"clearButton", "C&lear", QRect(280, 8, 105, 25)},
    };
    for (const auto& [name, caption, place] : buttons) {
        auto* button = Child<QToolButton>(name);
        EXPECT_EQ(button->parentWidget(), commandBar);
        EXPECT_EQ(button->text(), QString::fromLatin1(caption));
        EXPECT_EQ(button->geometry(), place) << name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
    }
    auto* exitPanel = Child<QWidget>("exitPanel");
    EXPECT_EQ(exitPanel->width(), 103);
    EXPECT_EQ(exitPanel->geometry().right(), commandBar->width() - 2) << "along the right edge";
    auto* exit = Child<QPushButton>("exitButton");
    EXPECT_EQ(exit->parentWidget(), exitPanel);
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(exit->geometry(), QRect(15, 7, 75, 25));
    EXPECT_FALSE(exit->icon().isNull());
}

TEST_F(MainWindowTest, WorksheetEditorIsMonospacedUnwrappedScrollableAndFocused) {
    QPlainTextEdit& editor = Editor();
    const QFontInfo font(editor.font());
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(editor.toPlainText().isEmpty());
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    EXPECT_EQ(QApplication::focusWidget(), &editor);
}

TEST(WorksheetSelection, StaysVisibleWhileAnotherWindowIsActive) {
    // A platform theme that greys out the selection of inactive windows, as many do.
    const QPalette platform = QApplication::palette();
    QPalette greying = platform;
    greying.setColor(QPalette::Inactive, QPalette::Highlight, QColor(210, 210, 210));
    QApplication::setPalette(greying);
    const QColor highlight = greying.color(QPalette::Active, QPalette::Highlight);
    {
        ApplicationWindows windows;
        windows.mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.mainWindow));
        auto* editor =
            windows.mainWindow.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor"));
        editor->setPlainText(QStringLiteral("WWWWWWWWWW"));
        editor->selectAll();
        windows.mainWindow.findChild<QAction*>(QStringLiteral("helpAction"))->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.helpWindow));
        ASSERT_FALSE(windows.mainWindow.isActiveWindow());

        const QImage view = editor->viewport()->grab().toImage();
        bool shown = false;
        for (int x = 0; x < view.width() && !shown; ++x) {
            for (int y = 0; y < 20 && !shown; ++y) shown = QColor(view.pixel(x, y)) == highlight;
        }
        EXPECT_TRUE(shown);
    }
    QApplication::setPalette(platform);
}

TEST_F(MainWindowTest, MenuBarHoldsTheEntriesWithTheirMnemonicsAndNoShortcuts) {
    QStringList bar;
    for (QAction* action : Window().menuBar()->actions()) bar << action->text();
    EXPECT_EQ(bar, QStringList({"&File", "F&ont", "&Help", "&About"}));
    for (const char* command : {"fontAction", "helpAction", "aboutAction"}) {
        EXPECT_EQ(Child<QAction>(command)->menu(), nullptr)
            << command << " is a command on the bar";
    }
    auto* file = Child<QMenu>("fileMenu");
    QStringList entries;
    for (QAction* action : file->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(entries, QStringList({"&Open", "&Save", "S&ave As", "-", "&E&xit"}));
    EXPECT_EQ(QKeySequence::mnemonic(Child<QAction>("exitAction")->text()), QKeySequence("Alt+E"));
}

// Each of red, green and blue of column 29 - i is MulDiv(i, 192, 29).
void ExpectBanner(const QImage& Banner, int Height) {
    ASSERT_EQ(Banner.size(), QSize(30, Height));
    const std::pair<int, int> columns[] = {{29, 0}, {28, 7}, {0, 192}};
    for (const auto& [x, level] : columns) {
        EXPECT_EQ(QColor(Banner.pixel(x, 0)), QColor(level, level, level)) << "column " << x;
        EXPECT_EQ(QColor(Banner.pixel(x, Height - 1)), QColor(level, level, level)) << x;
    }
    int white = 0, top = Height, bottom = -1;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (QColor(Banner.pixel(x, y)) != Qt::white) continue;
            ++white;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(white, 100) << "the white title";
    // Centred on the height and raised by 20 pixels.
    EXPECT_NEAR((top + bottom) / 2, Height / 2 - 20, 6);
}

TEST_F(MainWindowTest, BannerIsRebuiltThirtyWideAtEveryResize) {
    auto* banner = Child<QLabel>("banner");
    auto* splitter = Child<QSplitter>("bannerSplitter");
    EXPECT_EQ(splitter->handleWidth(), 4);
    EXPECT_EQ(splitter->widget(0), banner);
    EXPECT_EQ(splitter->widget(1), &Editor());
    EXPECT_EQ(banner->width(), 30);
    ExpectBanner(banner->pixmap().toImage(), splitter->height());

    // Dragged wider, the banner keeps its painted 30 pixels until the next resize.
    splitter->setSizes({120, 400});
    EXPECT_EQ(banner->width(), 120);
    EXPECT_EQ(banner->pixmap().width(), 30);

    Window().resize(700, 500);
    QTRY_COMPARE(banner->pixmap().height(), splitter->height());
    EXPECT_EQ(banner->width(), 30);
    ExpectBanner(banner->pixmap().toImage(), splitter->height());
}

TEST_F(MainWindowTest, SplitterKeepsThirtyPixelsOnEitherSide) {
    auto* splitter = Child<QSplitter>("bannerSplitter");
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({0, total});
    EXPECT_EQ(splitter->sizes().value(0), 30);
    splitter->setSizes({total, 0});
    EXPECT_EQ(splitter->sizes().value(1), 30);
}

TEST_F(MainWindowTest, ShowExamplesAppendsTheListWithTheCaretAtTheTop) {
    const QStringList examples = Examples();
    ASSERT_EQ(examples.size(), 25);
    EXPECT_EQ(examples.first(), QStringLiteral("x=1+2*sin(0.7)"));
    EXPECT_EQ(examples.last(), QStringLiteral("sin(cos(exp(-0.3)))"));
    Click("showExamplesButton");
    EXPECT_EQ(Worksheet(), examples.join('\n'));
    EXPECT_EQ(Editor().textCursor().position(), 0);
    EXPECT_FALSE(Editor().textCursor().hasSelection());

    Editor().moveCursor(QTextCursor::End);
    Click("showExamplesButton");
    EXPECT_EQ(Worksheet(), (examples + examples).join('\n'));
    EXPECT_EQ(Editor().textCursor().position(), 0);
}

TEST_F(MainWindowTest, ShowExamplesKeepsExistingLinesAbove) {
    for (const QString& before : {QStringLiteral("a=1\nb=2"), QStringLiteral("a=1\nb=2\n")}) {
        SetWorksheet(before);
        Click("showExamplesButton");
        EXPECT_EQ(Worksheet(), (QStringList({"a=1", "b=2"}) + Examples()).join('\n'))
            << before.toStdString();
    }
}

TEST_F(MainWindowTest, HelpShowsOneModelessWindowAgainAndAgain) {
    QWidget& help = Windows->helpWindow;
    EXPECT_FALSE(help.isVisible());
    Trigger("helpAction");
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    auto* list = help.findChild<QListWidget*>(QStringLiteral("helpList"));
    list->setCurrentRow(9);
    Trigger("helpAction");
    int helpWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        helpWindows += window->windowTitle() == QStringLiteral("HELP");
    }
    EXPECT_EQ(helpWindows, 1);

    help.close();
    EXPECT_FALSE(help.isVisible());
    Trigger("helpAction");
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(list->currentRow(), 9) << "shown again unchanged";
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(MainWindowTest, AboutIsModalAndReturnsWhenClosed) {
    TModalAnswers answers({[this](QWidget& Dialog) {
        EXPECT_EQ(&Dialog, &Windows->aboutBox);
        EXPECT_EQ(QApplication::activeModalWidget(), &Dialog) << "the main window takes no input";
        QTest::mouseClick(Dialog.findChild<QToolButton*>(QStringLiteral("okButton")),
                          Qt::LeftButton);
    }});
    Trigger("aboutAction");
    EXPECT_FALSE(Windows->aboutBox.isVisible());
}

TEST_F(MainWindowTest, FontDialogStartsOnTheWorksheetFontAndOnlyAConfirmedChoiceCounts) {
    const QFont original = Editor().font();
    const QFont helpFont = Windows->helpWindow.findChild<QListWidget*>("helpList")->font();
    QFont chosen(QStringLiteral("DejaVu Sans"), 14);
    chosen.setItalic(true);

    {
        TModalAnswers answers({[&](QWidget& Dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&Dialog);
            ASSERT_NE(fonts, nullptr);
            EXPECT_EQ(fonts->currentFont().family(), QFontInfo(original).family());
            EXPECT_EQ(fonts->currentFont().pointSize(), 10);
            fonts->setCurrentFont(chosen);
            fonts->reject();
        }});
        Trigger("fontAction");
    }
    EXPECT_EQ(Editor().font(), original);

    {
        TModalAnswers answers({[&](QWidget& Dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&Dialog);
            ASSERT_NE(fonts, nullptr);
            fonts->setCurrentFont(chosen);
            fonts->accept();
        }});
        Trigger("fontAction");
    }
    EXPECT_EQ(QFontInfo(Editor().font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Editor().font().pointSize(), 14);
    EXPECT_TRUE(Editor().font().italic());
    EXPECT_EQ(Windows->helpWindow.findChild<QListWidget*>("helpList")->font(), helpFont);
}

TEST_F(MainWindowTest, DecimalSeparatorIsReadAgainWhenTheLocaleChanges) {
    const char expected = ReadSystemDecimalSeparator();
    SetDecimalSeparator(expected == ',' ? '.' : ',');
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&Window(), &change);
    EXPECT_EQ(DecimalSeparator(), expected);
}

}  // namespace
}  // namespace quenmar::test
