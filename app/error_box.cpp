#include "error_box.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include "application_title.h"
#include "quenmar/worksheet/error_display.h"

namespace quenmar {

namespace {

// Messages carry file paths in the file system's encoding (UTF-8) and worksheet names in the
// task files' one-byte-per-character form; a byte string that is no valid UTF-8 is the latter,
// with the mark of a cut term still read as the one character it stands for.
QString DecodeMessage(const std::string& Bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    if (!utf8.hasError()) return text;
    text.clear();
    std::string_view rest = Bytes;
    for (;;) {
        const std::size_t mark = rest.find(kCutTermMark);
        const std::string_view piece = rest.substr(0, mark);
        text += QString::fromLatin1(piece.data(), static_cast<qsizetype>(piece.size()));
        if (mark == std::string_view::npos) return text;
        text += QChar(0x2026);
        rest.remove_prefix(mark + kCutTermMark.size());
    }
}

// The box wraps its text only where a line may break (after a blank, a "/", a "-"); a longer
// run, a file's long name say, would be cut at the box's edge, and with it the reason after it.
// A zero-width space, which shows as nothing, lets such a run break every few characters.
QString WithBreaksInLongRuns(const QString& Text) {
    constexpr int LongestRun = 40;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, Text);
    QString shown;
    int run = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        lines.setPosition(i);
        if (lines.isAtBoundary() || Text[i] == u'\n') run = 0;
        if (run >= LongestRun && !Text[i].isLowSurrogate()) {
            shown += QChar(0x200B);
            run = 0;
        }
        shown += Text[i];
        ++run;
    }
    return shown;
}

}  // namespace

void ShowErrorBox(QWidget* Parent, const std::string& Message) {
    const QByteArray programPath = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QString text =
        WithBreaksInLongRuns(DecodeMessage(WithLineFeeds(ErrorDisplayText(Message))));
    QMessageBox box(QMessageBox::Critical,
                    DecodeMessage(ApplicationTitle(programPath.toStdString())), text,
                    QMessageBox::Ok, Parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace quenmar
