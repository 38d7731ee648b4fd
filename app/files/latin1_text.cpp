/*
 * Converts between the editor's UTF-16 text and one-byte-per-character worksheet bytes. Saving is
 * strict and raises on a character above U+00FF, while computing puts "?" in its place, and
 * RestoreLine later brings the real characters back. Both directions for whole files go through
 * SplitLines, so one rule decides where lines break.
 */
#include "files/latin1_text.h"

#include <algorithm>

#include "quenmar/exceptions.h"
#include "quenmar/worksheet/task_file_format.h"

namespace quenmar {

namespace {

constexpr char16_t LastByteCharacter = 0xFF;

[[noreturn]] void RaiseNoByte(QStringView Text, qsizetype At) {
    // The "\n" characters before At, plus one, give a line number counted from 1.
    const qsizetype line = Text.left(At).count(u'\n') + 1;
    char32_t code = Text[At].unicode();
    QString character(Text[At]);
    // A character beyond U+FFFF takes two UTF-16 units; both are joined so that the message shows
    // the whole character and its real code.
    if (Text[At].isHighSurrogate() && At + 1 < Text.size() && Text[At + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(Text[At], Text[At + 1]);
        character += Text[At + 1];
    }
    const QString message =
        QStringLiteral("Line %1 holds \"%2\" (U+%3), which a task file cannot store")
            .arg(line)
            .arg(character)
            .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
    throw Exception(message.toUtf8().toStdString());
}

}  // namespace

std::string TaskBytesOf(QStringView Text) {
    std::string bytes(static_cast<std::size_t>(Text.size()), '\0');
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i].unicode() > LastByteCharacter) RaiseNoByte(Text, i);
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(Text[i].unicode());
    }
    return bytes;
}

QString TextOfBytes(std::string_view Bytes) {
    return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

QString EditorTextOfTaskBytes(std::string_view Bytes) {
    bool endsWithBreak = false;
    const std::vector<std::string> lines = SplitLines(Bytes, &endsWithBreak);
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += u'\n';
        text += TextOfBytes(lines[i]);
    }
    // The split reports a closing line break apart from the lines, so it is put back here.
    if (endsWithBreak) text += u'\n';
    return text;
}

std::string TaskBytesOfEditorText(QStringView Text) {
    bool endsWithBreak = false;
    const std::vector<std::string> lines = SplitLines(TaskBytesOf(Text), &endsWithBreak);
    return JoinLines(lines, endsWithBreak);
}

std::string ComputeBytesOf(QStringView Line) {
    std::string bytes(static_cast<std::size_t>(Line.size()), '\0');
    for (qsizetype i = 0; i < Line.size(); ++i) {
        const char16_t code = Line[i].unicode();
        bytes[static_cast<std::size_t>(i)] =
            code > LastByteCharacter ? '?' : static_cast<char>(code);
    }
    return bytes;
}

QString RestoreLine(QStringView Original, std::string_view Computed) {
    const std::string original = ComputeBytesOf(Original);
    const auto kept =
        std::mismatch(original.begin(), original.end(), Computed.begin(), Computed.end());
    const auto length = static_cast<qsizetype>(kept.first - original.begin());
    return Original.left(length).toString() +
           TextOfBytes(Computed.substr(static_cast<std::size_t>(length)));
}

}  // namespace quenmar
