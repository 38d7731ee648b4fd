#include "dialogs/error_box.h"

#include <QLabel>
#include <QScreen>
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
        EXPECT_EQ(shown.Format, Qt::PlainText);
    }
}

TEST(ErrorDisplay, ShowsTheReasonAsItIsBeneathTheMessage) {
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
        bool checked = false;
        {
            TModalAnswers answers({[&](QWidget& Dialog) {
                auto* box = qobject_cast<QMessageBox*>(&Dialog);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), c.text);
                EXPECT_EQ(box->informativeText(), c.informative);
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                auto* label = Dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                auto* reason =
                    Dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                ASSERT_NE(label, nullptr);
                if (c.informative.isEmpty()) {
                    EXPECT_TRUE(reason == nullptr || !reason->isVisible()) << c.message;
                } else {
                    ASSERT_NE(reason, nullptr) << c.message;
                    EXPECT_TRUE(reason->isVisible());
                    EXPECT_EQ(reason->textFormat(), Qt::PlainText) << c.reason;
                    EXPECT_GT(reason->geometry().top(), label->geometry().bottom()) << "beneath";
                }
                checked = true;
                ClickButton(QMessageBox::Ok)(Dialog);
            }});
            ShowErrorBox(nullptr, c.message, c.reason);
        }
        EXPECT_TRUE(checked);
    }
}

// True when Label's text, laid out as the label wraps it, fits the label.
bool FitsItsLabel(const QLabel& Label) {
    const QRect room = Label.contentsRect();
    const QRect needed = Label.fontMetrics().boundingRect(
        room, static_cast<int>(Label.alignment()) | Qt::TextWordWrap, Label.text());
    return room.contains(needed);
}

TEST(ErrorDisplay, ShowsALongMessageAndItsReasonWhole) {
    // A deep path with long names, and a name of no break at all.
    std::string path;
    for (int i = 0; i < 8; ++i) path += "/folder-with-a-rather-long-name-" + std::to_string(i);
    const std::pair<std::string, std::string> messages[] = {
        {"Cannot create file " + path + "/budget.tsk", "Permission denied"},
        {"Cannot create file /" + std::string(300, 'x') + ".tsk", "Read-only file system"},
        {"Cannot open file /tmp/x.tsk", "a reason of no break " + std::string(300, 'r')},
    };
    for (const auto& [message, reason] : messages) {
        bool checked = false;
        {
            TModalAnswers answers({[&](QWidget& Dialog) {
                auto* label = Dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                auto* informative =
                    Dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                ASSERT_NE(label, nullptr);
                ASSERT_NE(informative, nullptr);
                // The texts as they were, but for spaces of no width where a long run may break.
                EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)).toStdString(),
                          message + ".");
                EXPECT_EQ(QString(informative->text()).remove(QChar(0x200B)).toStdString(), reason);
                // Each text as its label lays it out fits the label, and the box the screen.
                EXPECT_TRUE(FitsItsLabel(*label)) << message;
                EXPECT_TRUE(FitsItsLabel(*informative)) << reason;
                const QRect screen = Dialog.screen()->availableGeometry();
                EXPECT_TRUE(screen.contains(Dialog.frameGeometry())) << message;
                checked = true;
                ClickButton(QMessageBox::Ok)(Dialog);
            }});
            ShowErrorBox(nullptr, message, reason);
        }
        EXPECT_TRUE(checked);
    }
}

TEST(ErrorDisplay, CommandBoundaryShowsEveryErrorAndLetsNoneThrough) {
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
        bool finished = true;
        {
            TModalAnswers answers({Record(&shown, ClickButton(QMessageBox::Ok))});
            EXPECT_NO_THROW(finished = RunCommand(nullptr, command));
        }
        EXPECT_FALSE(finished);
        EXPECT_EQ(shown.Text.remove(QChar(0x200B)), text);
        EXPECT_EQ(shown.InformativeText, informative) << text.toStdString();
        EXPECT_EQ(shown.Title, Title);
    }
}

}  // namespace
}  // namespace quenmar::test
