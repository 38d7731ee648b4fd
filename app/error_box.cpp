#include "error_box.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QStringDecoder>

#include "application_title.h"
#include "quenmar/worksheet/error_display.h"

namespace quenmar {

namespace {

// Messages carry file paths in the file system's encoding (UTF-8) and worksheet names in the
// task files' one-byte-per-character form; a byte string that is no valid UTF-8 is the latter.
QString DecodeMessage(const std::string& Bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    if (utf8.hasError())
        return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    return text;
}

}  // namespace

void ShowErrorBox(QWidget* Parent, const std::string& Message) {
    const QByteArray programPath = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QString text = DecodeMessage(WithLineFeeds(ErrorDisplayText(Message)));
    QMessageBox box(QMessageBox::Critical,
                    DecodeMessage(ApplicationTitle(programPath.toStdString())), text,
                    QMessageBox::Ok, Parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace quenmar
