// Typing into a 100,000-line worksheet with the results column on and off. Run on demand:
//   cmake --build build --target typing_bench && build/bench/typing_bench [rounds] [on|off]
//
// Method: the real main window, shown on Qt's offscreen platform, holding a 100,000-line
// worksheet. Keys go into the editor one at a time as key events (QTest::keyClick): "+1.5*2" typed
// at the end of line 50,002, then taken back with Backspace, again and again. The pace is steady:
// after each key the event loop runs for PaceMilliseconds, longer than the column's pause, so the
// column answers after every key; with the column on, the loop goes on running until the answers
// for the text as it is now have arrived and been taken. The loop sleeps while nothing happens,
// as the program's own does, so waiting costs neither side. Two things that do not depend on the
// column are kept equal on both sides: the caret does not blink (the side that waits longer for
// its answers would otherwise draw more blinks), and the worksheet's widest line is a long comment
// at its top, not the line typed into (when its widest line narrows, the editor measures every
// line laid out again, column or not; which line is widest depends on the colours' bold names). The time counted is the GUI thread's
// processor time (CLOCK_THREAD_CPUTIME_ID) over all of that, divided by the keys: the edit, the
// colouring, the painting, handing the edit to the column's thread and taking its answers. The
// column's own thread works beside the window and is reported apart (the process's processor time
// less the GUI thread's). Each round measures the column on, then off; the machine may be shared,
// so the fastest round is the figure to read. The typed text holds no names, so the completion
// popup never opens.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "editor/worksheet_editor.h"
#include "window/application_windows.h"

namespace {

constexpr int PaceMilliseconds = quenmar::WorksheetEditor::PauseMilliseconds + 40;
constexpr int Line = 50001;

double Seconds(clockid_t Clock) {
    timespec now{};
    clock_gettime(Clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

QString Worksheet() {
    QStringList lines;
    lines.reserve(100000);
    // The widest line: see the method above.
    lines << QStringLiteral("/ ") + QString(120, u'=');
    lines << QStringLiteral("rate = 1.0001");
    for (int i = 2; i < 100000; ++i) {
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

struct PerKey {
    double gui = 0, column = 0;
};

// Runs the event loop as the program's own does, asleep while nothing happens (QTest::qWait would
// wake every few milliseconds, and count that against the side that waits longer), for
// Milliseconds or until Editor's answers come.
void RunEvents(quenmar::WorksheetEditor& Editor, int Milliseconds, bool UntilAnswers) {
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    if (UntilAnswers)
        QObject::connect(&Editor, &quenmar::WorksheetEditor::answersChanged, &loop,
                         &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the column has caught up with the text.
void CatchUp(quenmar::WorksheetEditor& Editor, int Milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (!Editor.answersCurrent()) {
        if (waited.elapsed() > Milliseconds) {
            std::fprintf(stderr, "the column did not catch up within %d ms\n", Milliseconds);
            return;
        }
        RunEvents(Editor, 50, true);
    }
}

// Runs the event loop for the pace, then until the column has caught up.
void Settle(quenmar::WorksheetEditor& Editor) {
    RunEvents(Editor, PaceMilliseconds, false);
    CatchUp(Editor, 10000);
}

PerKey MeasureTyping(quenmar::WorksheetEditor& Editor, int Cycles) {
    const QString typed = QStringLiteral("+1.5*2");
    QTextCursor caret(Editor.document()->findBlockByNumber(Line));
    caret.movePosition(QTextCursor::EndOfBlock);
    Editor.setTextCursor(caret);
    Editor.centerCursor();
    Settle(Editor);
    const double gui = Seconds(CLOCK_THREAD_CPUTIME_ID), all = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    int keys = 0;
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        for (const QChar c : typed) {
            QTest::keyClick(&Editor, c.toLatin1());
            Settle(Editor);
            ++keys;
        }
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QTest::keyClick(&Editor, Qt::Key_Backspace);
            Settle(Editor);
            ++keys;
        }
    }
    const double guiSeconds = Seconds(CLOCK_THREAD_CPUTIME_ID) - gui;
    const double allSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - all;
    return {guiSeconds / keys, (allSeconds - guiSeconds) / keys};
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setCursorFlashTime(0);
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool onOnly = argc > 2 && std::strcmp(argv[2], "on") == 0;
    const bool offOnly = argc > 2 && std::strcmp(argv[2], "off") == 0;

    quenmar::ApplicationWindows windows;
    windows.mainWindow.show();
    if (!QTest::qWaitForWindowExposed(&windows.mainWindow)) return 1;
    auto& editor = *windows.mainWindow.findChild<quenmar::WorksheetEditor*>("worksheetEditor");
    auto* column = windows.mainWindow.findChild<QAction*>("resultsColumnAction");
    editor.setFocus();
    editor.setPlainText(Worksheet());
    // The first answer compiles every line; the measured ones find them kept.
    CatchUp(editor, 60000);

    PerKey bestOn{1e9, 1e9}, bestOff{1e9, 1e9};
    for (int round = 0; round < rounds; ++round) {
        PerKey on, off;
        if (!offOnly) {
            column->setChecked(true);
            CatchUp(editor, 60000);
            on = MeasureTyping(editor, 2);
            bestOn.gui = std::min(bestOn.gui, on.gui);
            bestOn.column = std::min(bestOn.column, on.column);
        }
        if (!onOnly) {
            column->setChecked(false);
            off = MeasureTyping(editor, 2);
            bestOff.gui = std::min(bestOff.gui, off.gui);
        }
        std::printf(
            "round %d: GUI thread per key: column on %.3f ms, off %.3f ms, ratio %.2f "
            "(column's thread %.3f ms per key)\n",
            round, on.gui * 1e3, off.gui * 1e3, off.gui > 0 ? on.gui / off.gui : 0.0,
            on.column * 1e3);
    }
    if (!onOnly && !offOnly) {
        std::printf("fastest: GUI thread per key: column on %.3f ms, off %.3f ms, ratio %.2f\n",
                    bestOn.gui * 1e3, bestOff.gui * 1e3, bestOn.gui / bestOff.gui);
    }
    return 0;
}
