#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>
#include <clocale>

#include "painting/app_icon.h"
#include "window/application_windows.h"
#include "quenmar/worksheet/task_file_io.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quenmar"));
    QApplication::setApplicationName(QStringLiteral("quenmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUENMAR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quenmar"));
    // Qt sets the C library's locale from the environment; numbers inside the engine stay in the
    // "C" form, and only the decimal separator of results follows the user's settings.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setWindowIcon(quenmar::ApplicationIcon());
    // A full disk or a file size limit must leave the window open with its text.
    quenmar::ReportWriteLimitsAsErrors();

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Quenmar, a worksheet calculator"));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A task file to open."),
                                  QStringLiteral("[FILE]"));
    options.process(application);

    quenmar::ApplicationWindows windows;
    windows.mainWindow.show();
    if (const QStringList files = options.positionalArguments(); !files.isEmpty()) {
        // Opened once the window is on screen, as File > Open would, errors included.
        const QString path = QFileInfo(files.first()).absoluteFilePath();
        QTimer::singleShot(0, &windows.mainWindow,
                           [&windows, path] { windows.mainWindow.openTaskFileAt(path); });
    }
    return QApplication::exec();
}
