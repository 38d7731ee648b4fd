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

const QStringList Examples = {
    "x=1+2*sin(0.7)",
    "y=100",
    "z=x+y",
    "/ some comment if needed",
    "y=x*10",
    "x=",
    "a1=Ln(10)",
    "a2=Log2(10)",
    "a3=Log10(10)",
    "a4=LogN(10,100)",
    "a5=IntPower(2,3)",
    "a6=Power(2.1,3.4)",
    "/ argument for sin, cos, tan, cotan in radians, so sin(90 deg) is",
    "sin(90 * 2*Pi/360)",
    "Min(1,2)",
    "Max(1,2)",
    "Abs(-1)",
    "Trunc(5.789)",
    "Int(5.7)",
    "Sqr(4)",
    "Sqrt(4)",
    "RANDOM(1)",
    "Rnd(100)",
    "exp(1)",
    "sin(cos(exp(-0.3)))",
};

using MainWindow = AppTest;

TEST_F(MainWindow, HasItsCaptionSizesAndButtons) {
    EXPECT_EQ(Caption(), QStringLiteral("Quenmar"));
    EXPECT_EQ(Form().centralWidget()->size(), QSize(590, 351));

    auto* panel1 = Child<QWidget>("Panel1");
    EXPECT_EQ(panel1->geometry(), QRect(0, 310, 590, 41));
    const std::tuple<const char*, const char*, QRect> buttons[] = {
        {"SpeedButton1", "&Compute", QRect(35, 8, 105, 25)},
        {"SpeedButton2", "&Show examples", QRect(159, 8, 105, 25)},
        {"SpeedButton3", "C&lear", QRect(280, 8, 105, 25)},
    };
    for (const auto& [name, caption, place] : buttons) {
        auto* button = Child<QToolButton>(name);
        EXPECT_EQ(button->parentWidget(), panel1);
        EXPECT_EQ(button->text(), QString::fromLatin1(caption));
        EXPECT_EQ(button->geometry(), place) << name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
    }
    auto* panel2 = Child<QWidget>("Panel2");
    EXPECT_EQ(panel2->width(), 103);
    EXPECT_EQ(panel2->geometry().right(), panel1->width() - 2) << "along the right edge";
    auto* exit = Child<QPushButton>("BitBtn1");
    EXPECT_EQ(exit->parentWidget(), panel2);
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(exit->geometry(), QRect(15, 7, 75, 25));
    EXPECT_FALSE(exit->icon().isNull());
}

TEST_F(MainWindow, WorksheetEditorIsMonospacedUnwrappedScrollableAndFocused) {
    QPlainTextEdit& memo = Memo();
    const QFontInfo font(memo.font());
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    EXPECT_EQ(QApplication::focusWidget(), &memo);
}

TEST(WorksheetSelection, StaysVisibleWhileAnotherWindowIsActive) {
    // A platform theme that greys out the selection of inactive windows, as many do.
    const QPalette platform = QApplication::palette();
    QPalette greying = platform;
    greying.setColor(QPalette::Inactive, QPalette::Highlight, QColor(210, 210, 210));
    QApplication::setPalette(greying);
    const QColor highlight = greying.color(QPalette::Active, QPalette::Highlight);
    {
        TApplicationWindows windows;
        windows.Form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows.Form1));
        auto* memo = windows.Form1.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        memo->setPlainText(QStringLiteral("WWWWWWWWWW"));
        memo->selectAll();
        windows.Form1.findChild<QAction*>(QStringLiteral("Help1"))->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&windows.HelpForm));
        ASSERT_FALSE(windows.Form1.isActiveWindow());

        const QImage view = memo->viewport()->grab().toImage();
        bool shown = false;
        for (int x = 0; x < view.width() && !shown; ++x) {
            for (int y = 0; y < 20 && !shown; ++y) shown = QColor(view.pixel(x, y)) == highlight;
        }
        EXPECT_TRUE(shown);
    }
    QApplication::setPalette(platform);
}

TEST_F(MainWindow, MenuBarHoldsTheEntriesWithTheirMnemonicsAndNoShortcuts) {
    QStringList bar;
    for (QAction* action : Form().menuBar()->actions()) bar << action->text();
    EXPECT_EQ(bar, QStringList({"&File", "F&ont", "&Help", "&About"}));
    for (const char* command : {"Font1", "Help1", "About1"}) {
        EXPECT_EQ(Child<QAction>(command)->menu(), nullptr)
            << command << " is a command on the bar";
    }
    auto* file = Child<QMenu>("File1");
    QStringList entries;
    for (QAction* action : file->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(entries, QStringList({"&Open", "&Save", "S&ave As", "-", "&E&xit"}));
    EXPECT_EQ(QKeySequence::mnemonic(Child<QAction>("Exit1")->text()), QKeySequence("Alt+E"));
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

TEST_F(MainWindow, BannerIsRebuiltThirtyWideAtEveryResize) {
    auto* banner = Child<QLabel>("Image1");
    auto* splitter = Child<QSplitter>("Splitter1");
    EXPECT_EQ(splitter->handleWidth(), 4);
    EXPECT_EQ(splitter->widget(0), banner);
    EXPECT_EQ(splitter->widget(1), &Memo());
    EXPECT_EQ(banner->width(), 30);
    ExpectBanner(banner->pixmap().toImage(), splitter->height());

    // Dragged wider, the banner keeps its painted 30 pixels until the next resize.
    splitter->setSizes({120, 400});
    EXPECT_EQ(banner->width(), 120);
    EXPECT_EQ(banner->pixmap().width(), 30);

    Form().resize(700, 500);
    QTRY_COMPARE(banner->pixmap().height(), splitter->height());
    EXPECT_EQ(banner->width(), 30);
    ExpectBanner(banner->pixmap().toImage(), splitter->height());
}

TEST_F(MainWindow, SplitterKeepsThirtyPixelsOnEitherSide) {
    auto* splitter = Child<QSplitter>("Splitter1");
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({0, total});
    EXPECT_EQ(splitter->sizes().value(0), 30);
    splitter->setSizes({total, 0});
    EXPECT_EQ(splitter->sizes().value(1), 30);
}

TEST_F(MainWindow, ShowExamplesAppendsTheListWithTheCaretAtTheTop) {
    Click("SpeedButton2");
    EXPECT_EQ(Worksheet(), Examples.join('\n'));
    EXPECT_EQ(Memo().textCursor().position(), 0);
    EXPECT_FALSE(Memo().textCursor().hasSelection());

    Memo().moveCursor(QTextCursor::End);
    Click("SpeedButton2");
    EXPECT_EQ(Worksheet(), (Examples + Examples).join('\n'));
    EXPECT_EQ(Memo().textCursor().position(), 0);
}

TEST_F(MainWindow, ShowExamplesKeepsExistingLinesAbove) {
    for (const QString& before : {QStringLiteral("a=1\nb=2"), QStringLiteral("a=1\nb=2\n")}) {
        SetWorksheet(before);
        Click("SpeedButton2");
        EXPECT_EQ(Worksheet(), (QStringList({"a=1", "b=2"}) + Examples).join('\n'))
            << before.toStdString();
    }
}

TEST_F(MainWindow, HelpShowsOneModelessWindowAgainAndAgain) {
    QWidget& help = Windows->HelpForm;
    EXPECT_FALSE(help.isVisible());
    Trigger("Help1");
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    auto* list = help.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    list->setCurrentRow(9);
    Trigger("Help1");
    int helpWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        helpWindows += window->windowTitle() == QStringLiteral("HELP");
    }
    EXPECT_EQ(helpWindows, 1);

    help.close();
    EXPECT_FALSE(help.isVisible());
    Trigger("Help1");
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(list->currentRow(), 9) << "shown again unchanged";
    EXPECT_TRUE(Form().isVisible());
}

TEST_F(MainWindow, AboutIsModalAndReturnsWhenClosed) {
    TModalAnswers answers({[this](QWidget& Dialog) {
        EXPECT_EQ(&Dialog, &Windows->AboutBox);
        EXPECT_EQ(QApplication::activeModalWidget(), &Dialog) << "the main window takes no input";
        QTest::mouseClick(Dialog.findChild<QToolButton*>(QStringLiteral("SpeedButton1")),
                          Qt::LeftButton);
    }});
    Trigger("About1");
    EXPECT_FALSE(Windows->AboutBox.isVisible());
}

TEST_F(MainWindow, FontDialogStartsOnTheWorksheetFontAndOnlyAConfirmedChoiceCounts) {
    const QFont original = Memo().font();
    const QFont helpFont = Windows->HelpForm.findChild<QListWidget*>("ListBox1")->font();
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
        Trigger("Font1");
    }
    EXPECT_EQ(Memo().font(), original);

    {
        TModalAnswers answers({[&](QWidget& Dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&Dialog);
            ASSERT_NE(fonts, nullptr);
            fonts->setCurrentFont(chosen);
            fonts->accept();
        }});
        Trigger("Font1");
    }
    EXPECT_EQ(QFontInfo(Memo().font()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Memo().font().pointSize(), 14);
    EXPECT_TRUE(Memo().font().italic());
    EXPECT_EQ(Windows->HelpForm.findChild<QListWidget*>("ListBox1")->font(), helpFont);
}

TEST_F(MainWindow, DecimalSeparatorIsReadAgainWhenTheLocaleChanges) {
    const QString system = QLocale::system().decimalPoint();
    const char expected = system.size() == 1 ? system[0].toLatin1() : '.';
    SetDecimalSeparator(expected == ',' ? '.' : ',');
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&Form(), &change);
    EXPECT_EQ(DecimalSeparator(), expected);
}

}  // namespace
}  // namespace quenmar::test
