#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <ostream>
#include <string>

#include "window/application_windows.h"

// Readable QStrings and sizes in the messages of failed checks.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}
inline std::ostream& operator<<(std::ostream& Out, const QSize& Size) {
    return Out << Size.width() << " x " << Size.height();
}

namespace quenmar::test {

// A fresh start of the program per test, with no settings kept from earlier runs: the three
// windows in their start-up order, the main window shown, and a folder for task files.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        QSettings().clear();
        Windows = std::make_unique<ApplicationWindows>();
        Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    }

    void TearDown() override { Windows.reset(); }

    MainWindow& Window() { return Windows->mainWindow; }
    QPlainTextEdit& Editor() { return *Child<QPlainTextEdit>("worksheetEditor"); }
    QString Caption() { return Window().windowTitle(); }

    template <typename TWidget>
    TWidget* Child(const char* Name) {
        auto* child = Window().findChild<TWidget*>(QString::fromLatin1(Name));
        EXPECT_NE(child, nullptr) << Name;
        return child;
    }

    void Click(const char* Button) {
        QTest::mouseClick(Child<QToolButton>(Button), Qt::LeftButton);
    }
    void Trigger(const char* Action) { Child<QAction>(Action)->trigger(); }

    void SetWorksheet(const QString& Text) { Editor().setPlainText(Text); }
    QString Worksheet() {
        return Editor().document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    }

    // Whether the editor has the keyboard focus, once the window that a closed dialog leaves
    // behind has been activated again.
    bool EditorHasFocus() {
        return QTest::qWaitFor([this] { return Editor().hasFocus(); }, 2000);
    }

    QString PathOf(const QString& Name) { return Folder.filePath(Name); }

    std::unique_ptr<ApplicationWindows> Windows;
    QTemporaryDir Folder;
};

// Test files are written and read as raw bytes, past every text mapping.
std::string ReadBytes(const QString& Path);
void WriteBytes(const QString& Path, const std::string& Bytes);

}  // namespace quenmar::test
