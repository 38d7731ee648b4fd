/*
 * Checks the error display at two levels: ShowErrorBox, called directly with a message and an
 * optional reason, and RunCommand, which turns exceptions from a command into such a box. Both
 * block until the box is closed, so the checks on the open box run inside the answers given to
 * TModalAnswers. The message is tidied for display, with a closing period and real line breaks,
 * whereas the reason is shown as given. Other tests look at layout and at copied text, where long
 * unbroken runs are the hard case.
 */
#include "dialogs/error_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "app_fixture.h"
#include "modal_answers.h"

namespace quenmar::test {
namespace {

// The application title of this test program, "app_tests", by the rule for the program file's
// name: no folder, cut before the first ".", all but the first character in lower case.
const QString Title = QStringLiteral("app_tests");

TEST(ErrorDisplay, IsAModalStopBoxWithTheApplicationTitleAndTheMessage) {
    // A period is added unless the message is empty or already ends in "." or "!"; a colon does
    // not count as an end. Each "\r" becomes a line break. Bytes that form UTF-8 are decoded as
    // such, while "\xC4" followed by "1" does not and is read one byte per character. That literal
    // is split because the hex escape would otherwise take in the "1" as a further digit.
    const std::pair<std::string, QString> cases[] = {
        {"Cannot open file /tmp/x.tsk", "Cannot open file /tmp/x.tsk."},
        {"Error parsing expression:", "Error parsing expression:."},
        {"Error parsing expression:\rX\rZ", "Error parsing expression:\nX\nZ."},
        {"Already ends.", "Already ends."},
        {"Stop!", "Stop!"},
        {"", ""},
        {"<b>not markup</b>", "<b>not markup</b>."},
        {"Cannot open file /tmp/gr\xC3\xBC\xC3\x9F.tsk",
         "Cannot open file /tmp/gr\u00FC\u00DF.tsk."},
        {"\xC4"
         "1",
         "\u00C4"
         "1."},  // a worksheet name in its one-byte form
    };
    for (const auto& [message, text] : cases) {
        TShownMessage shown;
        {
            TModalAnswers answers({Record(&shown, ClickButton(QMessageBox::Ok))});
            ShowErrorBox(nullptr, message);
        }
        EXPECT_EQ(shown.Title, Title);
        EXPECT_EQ(shown.Text, text) << message;
        EXPECT_EQ(shown.InformativeText, QString()) << message;
        EXPECT_EQ(shown.Icon, QMessageBox::Critical);
        EXPECT_EQ(shown.Buttons, QMessageBox::Ok);
        // Plain text keeps markup in a message, such as "<b>", visible as typed.
        EXPECT_EQ(shown.Format, Qt::PlainText);
    }
}

// The views that show the box's text and the reason beneath it, in place of the box's labels.
struct TBoxViews {
    QTextEdit* Text = nullptr;
    // May be null or hidden when the box has no reason to show.
    QTextEdit* Reason = nullptr;
};

// Finds the views by object name. A view that does not exist comes back as null, so callers check
// the pointers before they use them.
TBoxViews FindViews(QWidget& Dialog) {
    return {Dialog.findChild<QTextEdit*>(QStringLiteral("qt_msgbox_label_view")),
            Dialog.findChild<QTextEdit*>(QStringLiteral("qt_msgbox_informativelabel_view"))};
}

TEST(ErrorDisplay, ShowsTheReasonAsItIsBeneathTheMessage) {
    // The period is added to the message alone: "not a regular file" stays without one, and
    // "Permission denied." keeps its own.
    const struct {
        std::string message, reason;
        QString text, informative;
    } cases[] = {
        {"Cannot open file /tmp/x.tsk", "not a regular file", "Cannot open file /tmp/x.tsk.",
         "not a regular file"},
        {"Cannot create file /tmp/x.tsk", "Permission denied.", "Cannot create file /tmp/x.tsk.",
         "Permission denied."},
        {"Cannot open file /tmp/gr\xC3\xBC\xC3\x9F.tsk", "Accès refusé",
         "Cannot open file /tmp/gr\u00FC\u00DF.tsk.", "Accès refusé"},  // a translated reason
        {"Cannot open file /tmp/x.tsk", "<b>not markup</b>", "Cannot open file /tmp/x.tsk.",
         "<b>not markup</b>"},
        {"Cannot open file /tmp/x.tsk", "", "Cannot open file /tmp/x.tsk.", ""},
    };
    for (const auto& c : cases) {
        // A failed ASSERT inside the lambda leaves only the lambda, and the test goes on. The
        // flag, set after the last check, shows that the whole answer really ran.
        bool checked = false;
        {
            TModalAnswers answers({[&](QWidget& Dialog) {
                auto* box = qobject_cast<QMessageBox*>(&Dialog);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), c.text);
                EXPECT_EQ(box->informativeText(), c.informative);
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                const TBoxViews views = FindViews(Dialog);
                ASSERT_NE(views.Text, nullptr);
                EXPECT_TRUE(views.Text->isVisible());
                EXPECT_EQ(views.Text->toPlainText(), c.text);
                if (c.informative.isEmpty()) {
                    // With an empty reason the view may be missing or merely hidden; both count as
                    // showing nothing.
                    EXPECT_TRUE(views.Reason == nullptr || !views.Reason->isVisible()) << c.message;
                } else {
                    ASSERT_NE(views.Reason, nullptr) << c.message;
                    EXPECT_TRUE(views.Reason->isVisible());
                    EXPECT_EQ(views.Reason->toPlainText(), c.informative) << c.reason;
                    // Comparing top with bottom also rules out views that overlap.
                    EXPECT_GT(views.Reason->geometry().top(), views.Text->geometry().bottom())
                        << "beneath";
                }
                checked = true;
                // Comes last, because pressing OK ends the box whose views were just read.
                ClickButton(QMessageBox::Ok)(Dialog);
            }});
            ShowErrorBox(nullptr, c.message, c.reason);
        }
        EXPECT_TRUE(checked);
    }
}

// True when View shows its whole text: no line runs past its edge, and the lines that do not fit
// its height can be scrolled to.
bool ShowsWhole(const QTextEdit& View) {
    // The viewport is the area the text is painted in, without frame and scroll bars, so it is the
    // room the lines really have.
    const QWidget& room = *View.viewport();
    // idealWidth is the width the laid-out text really uses, so an unbroken run that sticks out
    // makes it larger than the viewport.
    const bool wide = View.document()->idealWidth() <= room.width();
    // Text taller than the viewport still passes if the vertical scroll bar is there to reach the
    // rest.
    const bool tall =
        View.document()->size().height() <= room.height() || View.verticalScrollBar()->isVisible();
    return wide && tall;
}

TEST(ErrorDisplay, ShowsALongMessageAndItsReasonWholeInABoxOnTheScreen) {
    // A deep path with long names, names of no break at all, and a term of 50,000 characters.
    std::string path;
    // Eight names of 33 characters each make a path of 264 characters.
    for (int i = 0; i < 8; ++i) path += "/folder-with-a-rather-long-name-" + std::to_string(i);
    // The long run stands in the message in some cases and in the reason in another, as the two
    // views are laid out separately. None of the reasons is empty, so both views must exist.
    const std::pair<std::string, std::string> messages[] = {
        {"Cannot create file " + path + "/budget.tsk", "Permission denied"},
        {"Cannot create file /" + std::string(300, 'x') + ".tsk", "Read-only file system"},
        {"Cannot open file /tmp/x.tsk", "a reason of no break " + std::string(300, 'r')},
        {"Cannot open file /" + std::string(50000, 'z'), "File name too long"},
    };
    for (const auto& [message, reason] : messages) {
        bool checked = false;
        {
            TModalAnswers answers({[&](QWidget& Dialog) {
                const TBoxViews views = FindViews(Dialog);
                ASSERT_NE(views.Text, nullptr);
                ASSERT_NE(views.Reason, nullptr);
                EXPECT_EQ(views.Text->toPlainText().toStdString(), message + ".");
                EXPECT_EQ(views.Reason->toPlainText().toStdString(), reason);
                // Quotes 80 characters on failure, which keeps the 50,000-character message out of
                // the test log.
                EXPECT_TRUE(ShowsWhole(*views.Text)) << message.substr(0, 80);
                EXPECT_TRUE(ShowsWhole(*views.Reason)) << reason.substr(0, 80);
                // The box stays a message box's size, however long the run.
                const QRect screen = Dialog.screen()->availableGeometry();
                EXPECT_TRUE(screen.contains(Dialog.frameGeometry())) << message.substr(0, 80);
                // The limit is half the screen's width but at least 700 pixels: 960 on a screen
                // 1920 wide, 700 on one 1280 wide.
                EXPECT_LE(Dialog.width(), std::max(screen.width() / 2, 700));
                checked = true;
                ClickButton(QMessageBox::Ok)(Dialog);
            }});
            ShowErrorBox(nullptr, message, reason);
        }
        EXPECT_TRUE(checked);
    }
}

TEST(ErrorDisplay, CopiesTheMessageAndTheReasonExactly) {
    // A run long enough to be broken on screen, a no-break space and a line break.
    const std::string message = "Cannot open file /" + std::string(2000, 'q') +
                                "\xC2\xA0"
                                "a\rb";
    // What a copy must give: the run of 2000 letters with nothing inserted to break it, the
    // no-break space still U+00A0, "\r" as a line break, and the added period.
    const QString text =
        QStringLiteral("Cannot open file /") + QString(2000, u'q') + QStringLiteral("\u00A0a\nb.");
    const QString reason = QStringLiteral("no break ") + QString(2000, u'n');
    int copies = 0;
    {
        TModalAnswers answers({[&](QWidget& Dialog) {
            // A selection of the whole text, made as a user makes it, copies that text.
            const TBoxViews views = FindViews(Dialog);
            ASSERT_NE(views.Text, nullptr);
            ASSERT_NE(views.Reason, nullptr);
            // The first element spells out std::pair because the list's type is deduced from it;
            // the second, in bare braces, then takes the same type.
            for (const auto& [view, shown] :
                 {std::pair{views.Text, text}, {views.Reason, reason}}) {
                // Emptied before each copy, so that text left from the first view cannot stand in
                // for a copy that did not happen.
                QGuiApplication::clipboard()->clear();
                // The click gives the view the focus before the keys select and copy its text.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
                QTest::keyClick(view->viewport(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
                EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), shown.toStdString());
                ++copies;
            }
            ClickButton(QMessageBox::Ok)(Dialog);
        }});
        ShowErrorBox(nullptr, message, reason.toStdString());
    }
    // Two copies show that the loop got through both views and was not left early by a failed
    // ASSERT.
    EXPECT_EQ(copies, 2);
}

TEST(ErrorDisplay, CommandBoundaryShowsEveryErrorAndLetsNoneThrough) {
    // A command that throws nothing returns true, and no answers are prepared since no box should
    // open.
    EXPECT_TRUE(RunCommand(nullptr, [] {}));

    // The command, the box's text and the text beneath it.
    const std::tuple<std::function<void()>, QString, QString> failures[] = {
        {[] { throw EBadName("1X"); }, "1X.", ""},
        {[] { throw ETaskFileError("Cannot open file /tmp/x.tsk", "not a regular file"); },
         "Cannot open file /tmp/x.tsk.", "not a regular file"},
        {[] {
             throw ETaskFileError("Cannot create file /tmp/" + std::string(300, 'y'),
                                  "Is a directory");
         },
         "Cannot create file /tmp/" + QString(300, u'y') + ".", "Is a directory"},  // never cut
        {[] { throw Exception("/tmp/x.tsk changed since it was read; not written"); },
         "/tmp/x.tsk changed since it was read; not written.", ""},
        {[] { throw EZeroDivide(); }, "Floating point division by zero.", ""},
        {[] { throw std::runtime_error("plain library error"); }, "plain library error.", ""},
        {[] { throw std::bad_alloc(); }, "Out of memory.", ""},
        // A quoted term shows its first 200 characters, in the worksheet's one-byte form too.
        {[] { throw EBadName("1" + std::string(300, 'X')); },
         QStringLiteral("1") + QString(199, u'X') + QStringLiteral("\u2026."), ""},
        {[] { throw ESyntaxError("Error parsing expression:\rX\r" + std::string(300, '\xC4')); },
         QStringLiteral("Error parsing expression:\nX\n") + QString(200, QChar(0xC4)) +
             QStringLiteral("\u2026."),
         ""},
    };
    for (const auto& [command, text, informative] : failures) {
        TShownMessage shown;
        // Starts as true, so the check below passes only if RunCommand returned and gave false.
        bool finished = true;
        {
            TModalAnswers answers({Record(&shown, ClickButton(QMessageBox::Ok))});
            EXPECT_NO_THROW(finished = RunCommand(nullptr, command));
        }
        EXPECT_FALSE(finished);
        EXPECT_EQ(shown.Text, text);
        EXPECT_EQ(shown.InformativeText, informative) << text.toStdString();
        EXPECT_EQ(shown.Title, Title);
    }
}

}  // namespace
}  // namespace quenmar::test
