#include "error_box.h"

#include <QLabel>
#include <QScreen>
#include <stdexcept>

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
        EXPECT_EQ(shown.Icon, QMessageBox::Critical);
        EXPECT_EQ(shown.Buttons, QMessageBox::Ok);
        EXPECT_EQ(shown.Format, Qt::PlainText);
    }
}

TEST(ErrorDisplay, ShowsALongMessageWhole) {
    // A deep path with long names, and the system's reason after it.
    std::string path;
    for (int i = 0; i < 8; ++i) path += "/folder-with-a-rather-long-name-" + std::to_string(i);
    const std::string messages[] = {
        "Cannot create file " + path + "/budget.tsk: Permission denied",
        "Cannot create file /" + std::string(300, 'x') + ".tsk: Read-only file system",
    };
    for (const std::string& message : messages) {
        bool checked = false;
        {
            TModalAnswers answers({[&](QWidget& Dialog) {
                auto* label = Dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                // The text as it was, but for spaces of no width where a long run may break.
                EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)).toStdString(),
                          message + ".");
                // The text as the label lays it out fits the label, and the label the screen.
                const QRect room = label->contentsRect();
                const QRect needed = label->fontMetrics().boundingRect(
                    room, static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
                EXPECT_TRUE(room.contains(needed)) << message;
                const QRect screen = Dialog.screen()->availableGeometry();
                EXPECT_TRUE(screen.contains(Dialog.frameGeometry())) << message;
                checked = true;
                ClickButton(QMessageBox::Ok)(Dialog);
            }});
            ShowErrorBox(nullptr, message);
        }
        EXPECT_TRUE(checked);
    }
}

TEST(ErrorDisplay, CommandBoundaryShowsEveryErrorAndLetsNoneThrough) {
    EXPECT_TRUE(RunCommand(nullptr, [] {}));

    const std::pair<std::function<void()>, QString> failures[] = {
        {[] { throw EBadName("1X"); }, "1X."},
        {[] { throw EZeroDivide(); }, "Floating point division by zero."},
        {[] { throw std::runtime_error("plain library error"); }, "plain library error."},
        {[] { throw std::bad_alloc(); }, "Out of memory."},
        // A quoted term shows its first 200 characters, in the worksheet's one-byte form too.
        {[] { throw EBadName("1" + std::string(300, 'X')); },
         QStringLiteral("1") + QString(199, u'X') + QStringLiteral("\u2026.")},
        {[] { throw ESyntaxError("Error parsing expression:\rX\r" + std::string(300, '\xC4')); },
         QStringLiteral("Error parsing expression:\nX\n") + QString(200, QChar(0xC4)) +
             QStringLiteral("\u2026.")},
    };
    for (const auto& [command, text] : failures) {
        TShownMessage shown;
        bool finished = true;
        {
            TModalAnswers answers({Record(&shown, ClickButton(QMessageBox::Ok))});
            EXPECT_NO_THROW(finished = RunCommand(nullptr, command));
        }
        EXPECT_FALSE(finished);
        EXPECT_EQ(shown.Text, text);
        EXPECT_EQ(shown.Title, Title);
    }
}

}  // namespace
}  // namespace quenmar::test
