// Typing into a 100,000-line worksheet with the results column on and off: the GUI thread's
// processor time per key, over keys typed in bursts with the pauses after which the column
// works its answers out (on its own thread) and the window takes them. Run on demand:
//   cmake --build build --target typing_bench && QT_QPA_PLATFORM=offscreen build/bench/typing_bench
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <cstdio>
#include <ctime>

#include "application_windows.h"
#include "editor/worksheet_editor.h"

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

QString Worksheet() {
    QStringList lines;
    lines.reserve(100000);
    lines << QStringLiteral("rate = 1.0001");
    for (int i = 1; i < 100000; ++i) {
        const QString n = QString::number(i);
        switch (i % 5) {
            case 0:
                lines << QStringLiteral("/ part %1: totals").arg(n);
                break;
            case 1:
                lines << QStringLiteral("v%1 = %1 * rate + sin(0.%1)").arg(n);
                break;
            case 2:
                lines << QStringLiteral("w%1 = sqrt(v%2^2 + %1)").arg(n, QString::number(i - 1));
                break;
            case 3:
                lines
                    << QStringLiteral("max(w%1, %2) - min(rate, 3)").arg(QString::number(i - 1), n);
                break;
            default:
                lines << QStringLiteral("ln(%1) * exp(-0.3) + 100 MOD 7").arg(n);
                break;
        }
    }
    return lines.join(u'\n');
}

// GUI-thread seconds per key for Bursts bursts of ten keys into line 50,000, each burst followed
// by a pause long enough for the column's answers to arrive.
double SecondsPerKey(quenmar::WorksheetEditor& Editor, int Bursts) {
    QTextCursor caret(Editor.document()->findBlockByNumber(50001));
    caret.movePosition(QTextCursor::EndOfBlock);
    Editor.setTextCursor(caret);
    const double start = ThreadSeconds();
    int keys = 0;
    for (int burst = 0; burst < Bursts; ++burst) {
        for (int i = 0; i < 5; ++i, keys += 2) {
            QTest::keyClick(&Editor, Qt::Key_1);
            QTest::keyClick(&Editor, Qt::Key_Backspace);
        }
        QTest::qWait(quenmar::WorksheetEditor::PauseMilliseconds + 150);
        QTest::qWaitFor([&] { return Editor.answersCurrent(); }, 5000);
    }
    return (ThreadSeconds() - start) / keys;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    quenmar::ApplicationWindows windows;
    windows.mainWindow.show();
    auto& editor = *windows.mainWindow.findChild<quenmar::WorksheetEditor*>("worksheetEditor");
    auto* column = windows.mainWindow.findChild<QAction*>("resultsColumnAction");
    editor.setPlainText(Worksheet());
    // The first answer compiles every line; the measured ones find them kept.
    QTest::qWaitFor([&] { return editor.answersCurrent(); }, 60000);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    for (int round = 0; round < rounds; ++round) {
        column->setChecked(true);
        QTest::qWaitFor([&] { return editor.answersCurrent(); }, 60000);
        const double on = SecondsPerKey(editor, 10);
        column->setChecked(false);
        const double off = SecondsPerKey(editor, 10);
        std::printf("round %d: column on %.3f ms/key, off %.3f ms/key, ratio %.2f\n", round,
                    on * 1e3, off * 1e3, on / off);
    }
    return 0;
}
