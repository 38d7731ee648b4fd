/*
 * Drives the main window through clicks, keys and triggered actions and checks what its widgets
 * then show. The fixture's helpers take object names, so renaming a widget or action breaks these
 * tests. An action that opens a modal dialog returns only after the dialog has closed, so a
 * TModalAnswers holding the reply must exist before the action is triggered. Resizing and
 * activation may take effect late, hence the waits before sizes, focus or pixels are read.
 * ExpectBanner holds the pixel checks shared by the tests that resize the window.
 */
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
    // A line break at the end of the file would add an empty last entry here; the count of 25 and
    // the last line checked in the tests below rule that out. Callers join the lines with a plain
    // '\n', which is how the editor's text separates them.
    return QString::fromLatin1(ReadBytes(QStringLiteral(QUENMAR_EXAMPLES_FILE)))
        .split(QStringLiteral("\r\n"));
}

using MainWindowTest = AppTest;

// The layout is pinned to the pixel: the command bar starts at y 310 and is 41 high, which adds up
// to the 351 of the central widget.
TEST_F(MainWindowTest, HasItsCaptionSizesAndButtons) {
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar"));
    EXPECT_EQ(Window().centralWidget()->size(), QSize(590, 351));

    auto* commandBar = Child<QWidget>("commandBar");
    EXPECT_EQ(commandBar->geometry(), QRect(0, 310, 590, 41));
    // The gaps differ, so each place is listed in full: the first button ends at 35 + 105 = 140
    // and the next starts at 159, 19 further on, while the third starts 16 after the second.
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
        // A button that takes no focus leaves the caret in the worksheet when it is clicked.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
    }
    auto* exitPanel = Child<QWidget>("exitPanel");
    EXPECT_EQ(exitPanel->width(), 103);
    // QRect::right() is the last column inside the rectangle. In a bar 590 wide the last column is
    // 589, so 588 leaves one pixel free beside the panel.
    EXPECT_EQ(exitPanel->geometry().right(), commandBar->width() - 2) << "along the right edge";
    auto* exit = Child<QPushButton>("exitButton");
    EXPECT_EQ(exit->parentWidget(), exitPanel);
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(exit->geometry(), QRect(15, 7, 75, 25));
    EXPECT_FALSE(exit->icon().isNull());
}

TEST_F(MainWindowTest, WorksheetEditorIsMonospacedUnwrappedScrollableAndFocused) {
    QPlainTextEdit& editor = Editor();
    // QFontInfo describes the font that was really matched, so a missing monospaced family would
    // show up here although the requested font names one.
    const QFontInfo font(editor.font());
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(editor.toPlainText().isEmpty());
    // Qt reports no focus widget while none of the application's windows is active, so activation
    // has to be complete before the focus is compared.
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    EXPECT_EQ(QApplication::focusWidget(), &editor);
}

// Builds its own windows inside the block, after the greying palette is set, so the widgets take
// their colours from that palette from the start. The platform's palette goes back only once those
// windows are destroyed.
TEST(WorksheetSelection, StaysVisibleWhileAnotherWindowIsActive) {
    // A platform theme that greys out the selection of inactive windows, as many do.
    const QPalette platform = QApplication::palette();
    QPalette greying = platform;
    greying.setColor(QPalette::Inactive, QPalette::Highlight, QColor(210, 210, 210));
    QApplication::setPalette(greying);
    // The active colour is the one expected on screen later, when the window is inactive; the
    // inactive grey differs from it, so the two cannot be confused.
    const QColor highlight = greying.color(QPalette::Active, QPalette::Highlight);
    {
        ApplicationWindows windows;
        windows.mainWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.mainWindow));
        auto* editor =
            windows.mainWindow.findChild<QPlainTextEdit*>(QStringLiteral("worksheetEditor"));
        editor->setPlainText(QStringLiteral("WWWWWWWWWW"));
        editor->selectAll();
        // Opening the help window takes the activation away from the main window, which is the
        // state under test. Both conditions are asserted, as the pixel search would prove nothing
        // with the main window still active.
        windows.mainWindow.findChild<QAction*>(QStringLiteral("helpAction"))->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.helpWindow));
        ASSERT_FALSE(windows.mainWindow.isActiveWindow());

        // One pixel of exactly the highlight colour is enough, and both loops stop at the first
        // hit. The top 20 rows are searched because the only line of text lies there.
        const QImage view = editor->viewport()->grab().toImage();
        bool shown = false;
        for (int x = 0; x < view.width() && !shown; ++x) {
            for (int y = 0; y < 20 && !shown; ++y) shown = QColor(view.pixel(x, y)) == highlight;
        }
        EXPECT_TRUE(shown);
    }
    QApplication::setPalette(platform);
}

TEST_F(MainWindowTest, MenuBarHoldsTheEntriesWithTheirMnemonicsAndShortcuts) {
    QStringList bar;
    for (QAction* action : Window().menuBar()->actions()) bar << action->text();
    EXPECT_EQ(bar, QStringList({"&File", "&View", "F&ont", "&Help", "&About"}));
    // An action without a menu runs as soon as it is chosen on the bar, whereas File and View open
    // a list.
    for (const char* command : {"fontAction", "helpAction", "aboutAction"}) {
        EXPECT_EQ(Child<QAction>(command)->menu(), nullptr)
            << command << " is a command on the bar";
    }
    auto* file = Child<QMenu>("fileMenu");
    QStringList entries;
    QStringList shortcuts;
    for (QAction* action : file->actions()) {
        // A separator has no text of its own, so a dash stands for it and keeps its position
        // visible in the comparison.
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QStringList keys;
        // Entries without a shortcut still add an empty string, which keeps this list index for
        // index in step with the entries.
        for (const QKeySequence& key : action->shortcuts()) keys << key.toString();
        shortcuts << keys.join(u' ');
    }
    // Menus show the text after the tab in the shortcut column. Compute names two keys there but
    // has a third, Ctrl+Enter, which is the Enter key of the number pad.
    EXPECT_EQ(entries, QStringList({"&Compute\tCtrl+Return, F9", "-", "&New", "&Open", "&Recent",
                                    "&Save", "S&ave As", "-", "&E&xit"}));
    EXPECT_EQ(shortcuts, QStringList({"Ctrl+Return F9 Ctrl+Enter", "", "Ctrl+N", "Ctrl+O", "",
                                      "Ctrl+S", "Ctrl+Shift+S", "", "Ctrl+Q"}));
    QStringList view;
    // The space is added even when there is no shortcut, hence the trailing space expected after
    // "Results &column".
    for (QAction* action : Child<QMenu>("viewMenu")->actions())
        view << action->text() + u' ' + action->shortcut().toString();
    EXPECT_EQ(view, QStringList({"Results &column ", "Copy &result Ctrl+Shift+C"}));
    EXPECT_EQ(Child<QAction>("helpAction")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(Child<QAction>("fontAction")->shortcut().isEmpty());
    // The text "&E&xit" marks two letters, and the first one decides the mnemonic: Alt+E.
    EXPECT_EQ(QKeySequence::mnemonic(Child<QAction>("exitAction")->text()), QKeySequence("Alt+E"));
}

TEST_F(MainWindowTest, ShortcutsReachTheirCommandsFromTheEditor) {
    // Help is modeless, so the key click returns at once and needs no prepared answer. The window
    // is hidden and the main one activated again so that the following shortcuts reach the main
    // window.
    QTest::keyClick(&Editor(), Qt::Key_F1);
    EXPECT_TRUE(Windows->helpWindow.isVisible()) << "F1";
    Windows->helpWindow.hide();
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));

    const std::pair<QKeyCombination, const char*> commands[] = {
        {Qt::CTRL | Qt::Key_O, "openDialog"},
        {Qt::CTRL | Qt::Key_S, "saveDialog"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_S, "saveDialog"},
    };
    for (const auto& [key, dialog] : commands) {
        QString shown;
        {
            // The inner block ends the life of the answers before the name is compared, so a key
            // that opened no dialog is reported by their destructor as well as by the empty name.
            TModalAnswers answers({[&shown](QWidget& Dialog) {
                shown = Dialog.objectName();
                Cancel()(Dialog);
            }});
            QTest::keyClick(&Editor(), key.key(), key.keyboardModifiers());
        }
        EXPECT_EQ(shown, QString::fromLatin1(dialog)) << QKeySequence(key).toString().toStdString();
        EXPECT_TRUE(EditorHasFocus());
    }
}

void ExpectBanner(const QImage& Banner, int Height);

TEST_F(MainWindowTest, ShrinksBackToAMinimumSizeAtWhichEveryButtonShowsWhole) {
    // The window as it is without the results column and its status bar.
    Trigger("resultsColumnAction");
    // Taken before the window is enlarged, as the reference for the later check that growing has
    // not raised the minimum.
    const QSize minimum = Window().minimumSizeHint();
    Window().showMaximized();
    QTest::qWait(100);
    Window().resize(1600, 1200);  // the offscreen screen may be small: enlarge in any case
    // Without a real enlargement the comparison below would pass trivially, so the window must
    // first be at least 301 pixels higher than its minimum.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().height() > minimum.height() + 300; }));
    Window().showNormal();
    QTest::qWait(100);
    EXPECT_EQ(Window().minimumSizeHint(), minimum) << "an enlargement left no bigger minimum";
    Window().resize(minimum);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().size() == minimum; })) << Window().size();
    // Far below the minimum in both directions, so the size must be clamped and not merely
    // accepted.
    Window().resize(10, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().size() == minimum; }))
        << "no smaller than the minimum: " << Window().size();

    // At the minimum every button lies whole inside the command bar and none covers another.
    auto* commandBar = Child<QWidget>("commandBar");
    const QRect inside = commandBar->contentsRect();
    EXPECT_EQ(commandBar->mapTo(&Window(), QPoint(0, commandBar->height())).y(), Window().height())
        << "the command bar is at the window's bottom";
    QList<QRect> places;
    for (const char* name : {"computeButton", "showExamplesButton", "clearButton", "exitButton"}) {
        auto* button = Child<QWidget>(name);
        ASSERT_TRUE(button->isVisible()) << name;
        // The exit button sits in a panel of its own, so its geometry has another origin than that
        // of its neighbours. Mapping all four to the command bar makes the rectangles comparable.
        const QRect place(button->mapTo(commandBar, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inside.contains(place)) << name;
        // Comparing with the places gathered so far covers each pair once, six pairs for four
        // buttons.
        for (const QRect& other : places) EXPECT_FALSE(place.intersects(other)) << name;
        places << place;
    }
    // The banner still fills the height left above the command bar, its title whole.
    auto* banner = Child<QLabel>("banner");
    auto* splitter = Child<QSplitter>("bannerSplitter");
    // The banner's picture is replaced some time after the resize; equal heights tell that the new
    // one has arrived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner->pixmap().height() == splitter->height(); }));
    ExpectBanner(banner->pixmap().toImage(), splitter->height());
}

// Each of red, green and blue of column 29 - i is MulDiv(i, 192, 29).
void ExpectBanner(const QImage& Banner, int Height) {
    // Fatal on a mismatch, because the reads below would otherwise address pixels outside the
    // image.
    ASSERT_EQ(Banner.size(), QSize(30, Height));
    // Column 28 has i = 1, and 192 / 29 = 6.62 rounds to 7. Column 0 has i = 29 and reaches the
    // full 192.
    const std::pair<int, int> columns[] = {{29, 0}, {28, 7}, {0, 192}};
    for (const auto& [x, level] : columns) {
        EXPECT_EQ(QColor(Banner.pixel(x, 0)), QColor(level, level, level)) << "column " << x;
        EXPECT_EQ(QColor(Banner.pixel(x, Height - 1)), QColor(level, level, level)) << x;
    }
    // The start values lie beyond the opposite ends, so the first white pixel found sets both top
    // and bottom.
    int white = 0, top = Height, bottom = -1;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < 30; ++x) {
            // The gradient gets no lighter than 192, so pure white can only come from the title.
            // Smoothed edge pixels are not counted.
            if (QColor(Banner.pixel(x, y)) != Qt::white) continue;
            ++white;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(white, 100) << "the white title";
    // Clear of the banner's edges, so the title never touches the menu bar or the command bar.
    EXPECT_GE(top, 4) << "the title's top";
    // Rows are numbered up to Height - 1, so this leaves four free rows at the foot, as many as at
    // the top.
    EXPECT_LE(bottom, Height - 5) << "the title's foot";
    // Centred on the height and raised by 20 pixels.
    EXPECT_NEAR((top + bottom) / 2, Height / 2 - 20, 6);
}

// The picture follows the window's size, not the splitter's handle: a drag widens the label alone,
// and the next resize brings back the width of 30 together with a newly painted picture.
TEST_F(MainWindowTest, BannerIsRebuiltThirtyWideAtEveryResize) {
    auto* banner = Child<QLabel>("banner");
    auto* splitter = Child<QSplitter>("bannerSplitter");
    EXPECT_EQ(splitter->handleWidth(), 4);
    EXPECT_EQ(splitter->widget(0), banner);
    EXPECT_EQ(splitter->widget(1), &Editor());
    EXPECT_EQ(banner->width(), 30);
    ExpectBanner(banner->pixmap().toImage(), splitter->height());

    // Dragged wider, the banner keeps its painted 30 pixels until the next resize.
    splitter->setSizes({80, 400});
    EXPECT_EQ(banner->width(), 80);
    EXPECT_EQ(banner->pixmap().width(), 30);

    Window().resize(700, 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner->pixmap().height() == splitter->height(); }));
    EXPECT_EQ(banner->width(), 30);
    ExpectBanner(banner->pixmap().toImage(), splitter->height());
}

TEST_F(MainWindowTest, SplitterKeepsTheBannerAndAnEditorAsWideAsTheCommandBarNeeds) {
    auto* splitter = Child<QSplitter>("bannerSplitter");
    auto* handle = splitter->handle(1);
    // The limit is read from the command bar, so the test follows along when the buttons there
    // need more room.
    const int editorLeast = Child<QWidget>("commandBar")->minimumWidth();
    // The widths are worked out before the first resize: the window as it opens, its minimum and a
    // wide one. The limits have to hold at each of them.
    for (const int width : {Window().width(), Window().minimumSizeHint().width(), 900}) {
        Window().resize(width, Window().height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Window().width() == width; })) << width;
        // Dragged by the mouse as far as it goes to the right, then to the left.
        for (const int to : {2000, -2000}) {
            // A drag of 2000 pixels goes beyond the splitter's end at all three widths, so the
            // final position is the limit itself and not the place where the mouse stopped.
            const QPoint grip = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, grip);
            QTest::mouseMove(handle, grip + QPoint(to, 0));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(to, 0));
            const QList<int> sizes = splitter->sizes();
            EXPECT_GE(sizes.value(0), 30) << width << " dragged by " << to;
            EXPECT_GE(sizes.value(1), editorLeast) << width << " dragged by " << to;
            // The size kept by the splitter must also be the editor's real width, or the editor
            // would be cut off or leave a gap.
            EXPECT_EQ(Editor().width(), sizes.value(1));
            EXPECT_EQ(sizes.value(0) + splitter->handleWidth() + sizes.value(1), splitter->width())
                << "no strip is left empty";
        }
    }
    // The same limits must hold for sizes set from code. Asking for nothing on one side gives that
    // side its least width, taken from the other.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({total, 0});
    EXPECT_EQ(splitter->sizes().value(1), editorLeast);
    splitter->setSizes({0, total});
    EXPECT_EQ(splitter->sizes().value(0), 30);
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

    // The caret is moved away first; left at 0 by the first click, it would pass the final check
    // even if the second click did not move it.
    Editor().moveCursor(QTextCursor::End);
    Click("showExamplesButton");
    EXPECT_EQ(Worksheet(), (examples + examples).join('\n'));
    EXPECT_EQ(Editor().textCursor().position(), 0);
}

TEST_F(MainWindowTest, ShowExamplesKeepsExistingLinesAbove) {
    // With and without a line break at the end, the result is the same: the examples start
    // directly below "b=2" and no blank line remains between.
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
    // The selected row serves as a marker: finding row 9 again later shows that the window was
    // kept and not built or filled anew.
    list->setCurrentRow(9);
    Trigger("helpAction");
    int helpWindows = 0;
    // The list of top-level widgets includes hidden ones, so a second help window would be counted
    // even if it were not showing.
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

    // Escape is sent only once the window is active, as it would be for a user pressing the key
    // there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible()) << "Escape closes the help window";
    Trigger("helpAction");
    EXPECT_EQ(list->currentRow(), 9);
}

TEST_F(MainWindowTest, AboutIsModalAndClosesWithOkEnterOrEscape) {
    const std::pair<const char*, TModalAnswers::TAnswer> closings[] = {
        {"O&K",
         [](QWidget& Dialog) {
             QTest::mouseClick(Dialog.findChild<QToolButton*>(QStringLiteral("okButton")),
                               Qt::LeftButton);
         }},
        {"Return", Press(Qt::Key_Return)},
        {"Enter", Press(Qt::Key_Enter)},
        {"Escape", Press(Qt::Key_Escape)},
    };
    for (const auto& [way, close] : closings) {
        // Trigger returns after the box has closed, so the answer may refer to local variables.
        // The answers are renewed in each pass, which lets the same box object count as a new
        // dialog each time.
        TModalAnswers answers({[&](QWidget& Dialog) {
            EXPECT_EQ(&Dialog, &Windows->aboutBox);
            EXPECT_EQ(QApplication::activeModalWidget(), &Dialog)
                << "the main window takes no input";
            close(Dialog);
        }});
        Trigger("aboutAction");
        EXPECT_FALSE(Windows->aboutBox.isVisible()) << way;
        EXPECT_TRUE(EditorHasFocus()) << way;
    }
}

TEST_F(MainWindowTest, FontDialogStartsOnTheWorksheetFontAndOnlyAConfirmedChoiceCounts) {
    const QFont original = Editor().font();
    const QFont helpFont = Windows->helpWindow.findChild<QListWidget*>("helpList")->font();
    // Differs from the worksheet's font in family, size and slant, so the checks below can tell a
    // complete change from a partial one.
    QFont chosen(QStringLiteral("DejaVu Sans"), 14);
    chosen.setItalic(true);

    {
        TModalAnswers answers({[&](QWidget& Dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&Dialog);
            // A failed assertion leaves only the lambda. The dialog then stays open until
            // TModalAnswers gives up on it and closes it.
            ASSERT_NE(fonts, nullptr);
            EXPECT_EQ(fonts->currentFont().family(), QFontInfo(original).family());
            EXPECT_EQ(fonts->currentFont().pointSize(), 10);
            // The choice is made and then rejected, so a font applied while the dialog is still
            // open would be noticed below.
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
    // Sets the opposite of what the system says: where the system has '.', ',' is set. Only a new
    // reading can bring the expected character back.
    SetDecimalSeparator(expected == ',' ? '.' : ',');
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers before it returns, so the separator can be compared without waiting.
    QApplication::sendEvent(&Window(), &change);
    EXPECT_EQ(DecimalSeparator(), expected);
}

}  // namespace
}  // namespace quenmar::test
