// Writes the icon's images for the desktop into the folder given as the argument, as
// quenmar-SIZE.png; the committed copies in app/desktop/icons come from here, and a GUI test checks
// that they still match the drawing.
#include <QGuiApplication>
#include <QString>
#include <cstdio>

#include "painting/app_icon.h"

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: quenmar-render-icons FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const int size : quenmar::IconSizes) {
        const QString path = QStringLiteral("%1/quenmar-%2.png").arg(folder).arg(size);
        if (!quenmar::IconImageAt(size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
