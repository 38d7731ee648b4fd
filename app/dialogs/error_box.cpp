#include "dialogs/error_box.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QStringDecoder>

#include "dialogs/application_title.h"
#include "dialogs/message_text_view.h"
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

}  // namespace

void ShowErrorBox(QWidget* Parent, const std::string& Message, const std::string& Reason) {
    const QByteArray programPath = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QString text = DecodeMessage(WithLineFeeds(ErrorDisplayText(Message)));
    QMessageBox box(QMessageBox::Critical,
                    DecodeMessage(ApplicationTitle(programPath.toStdString())), text,
                    QMessageBox::Ok, Parent);
    box.setTextFormat(Qt::PlainText);
    if (!Reason.empty()) {
        box.setInformativeText(DecodeMessage(Reason));
        // Set after the text: the reason is plain text too, whatever it holds.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            MessageTextView::ReplaceLabel(*label);
        }
    }
    // The box's labels keep the exact texts the box reports and copies; the views show them.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        MessageTextView::ReplaceLabel(*label);
    box.exec();
}

}  // namespace quenmar
