#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace quenmar {

// Task files and the worksheet layer work on bytes, the editor on characters: byte n is the
// character U+00nn (Latin-1), so every file's bytes come back unchanged.

// The bytes of Text. Raises Exception, naming the line and the character, when Text holds a
// character that has no byte.
std::string TaskBytesOf(QStringView Text);

// Bytes as characters.
QString TextOfBytes(std::string_view Bytes);

// A task file's bytes as editor text: its lines, broken by the task files' rule, joined by "\n".
QString EditorTextOfTaskBytes(std::string_view Bytes);

// Editor text, lines joined by "\n", as a task file's bytes with CR LF between the lines. Raises
// as TaskBytesOf does.
std::string TaskBytesOfEditorText(QStringView Text);

// A worksheet line's bytes for the Compute command. A character without a byte becomes "?",
// which no expression accepts, so such a line fails rather than computing something else.
std::string ComputeBytesOf(QStringView Line);

// The editor line after Compute turned ComputeBytesOf(Original) into Computed: Compute only cuts
// a line and appends a result, so the characters of Original within the part Computed kept are
// taken from Original itself and none is lost to "?".
QString RestoreLine(QStringView Original, std::string_view Computed);

}  // namespace quenmar
