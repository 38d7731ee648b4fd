/*
 * Keeps a QCompleter popup in step with the word being typed in a plain text editor. offer() reads
 * the word before the caret, refills the model if the variables have changed, and shows or hides
 * the popup; choosing an entry leads through the completer's activated signal to insert(), which
 * replaces the word. takesKey() has to be asked before the editor handles a key and offer() called
 * after it, since the word is read from the document as it then stands. Each row shows a
 * description but carries the bare name in a role of its own, used for matching and inserting.
 */
#include "editor/name_completer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBlock>

#include "editor/function_descriptions.h"

namespace quenmar {

namespace {

// The role the offer matches and inserts: the bare name.
constexpr int NameRole = Qt::UserRole + 1;
// Whether the name is a function's, so a bracket follows it.
constexpr int FunctionRole = Qt::UserRole + 2;

bool IsNameCharacter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

}  // namespace

// The editor is this object's parent, and the completer and model are its children, so they are
// all deleted along with the editor.
NameCompleter::NameCompleter(QPlainTextEdit& Editor)
    : QObject(&Editor),
      editor(Editor),
      names(new QCompleter(this)),
      model(new QStandardItemModel(this)) {
    names->setObjectName(QStringLiteral("nameCompleter"));
    names->setWidget(&Editor);
    names->setCompletionMode(QCompleter::PopupCompletion);
    names->setCaseSensitivity(Qt::CaseInsensitive);
    // This lets the completer search by bisection, so fill() must keep the rows sorted by name
    // without regard to case, or matches would be missed.
    names->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    names->setCompletionRole(NameRole);
    names->setModel(model);
    names->setMaxVisibleItems(8);
    connect(names, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& Index) { insert(Index.data(NameRole).toString()); });
    fill();
}

void NameCompleter::setVariables(const QStringList& Names) {
    if (Names == variables) return;
    variables = Names;
    // Filled when next offered: a long worksheet's names change with many edits.
    filled = false;
}

void NameCompleter::fill() {
    struct Entry {
        QString name, shown;
        bool function;
    };
    QList<Entry> entries;
    for (const FunctionDescription& function : FunctionDescriptions()) {
        const QString name = QString::fromLatin1(function.name);
        entries.append({name,
                        name + QString::fromLatin1(function.arguments) + QStringLiteral("  ") +
                            QString::fromLatin1(function.summary),
                        true});
    }
    for (const QString& name : variables)
        entries.append({name, name + QStringLiteral("  variable"), false});
    std::sort(entries.begin(), entries.end(), [](const Entry& Left, const Entry& Right) {
        return Left.name.compare(Right.name, Qt::CaseInsensitive) < 0;
    });
    filled = true;
    model->clear();
    for (const Entry& entry : entries) {
        // appendRow hands the item to the model, which deletes it at the next clear().
        auto* item = new QStandardItem(entry.shown);
        item->setData(entry.name, NameRole);
        item->setData(entry.function, FunctionRole);
        item->setToolTip(entry.shown);
        model->appendRow(item);
    }
}

// While the popup is open, the completer passes a key to the editor first and acts on it only if
// the event comes back ignored. If the editor handled Enter here, it would break the line instead
// of taking the entry.
bool NameCompleter::takesKey(const QKeyEvent& Event) const {
    if (!names->popup()->isVisible()) return false;
    switch (Event.key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

QString NameCompleter::wordBeforeCaret() const {
    const QTextCursor caret = editor.textCursor();
    const QString line = caret.block().text();
    const int end = caret.positionInBlock();
    // Inside a word, nothing is offered.
    if (end < line.size() && IsNameCharacter(line[end])) return {};
    int begin = end;
    while (begin > 0 && IsNameCharacter(line[begin - 1])) --begin;
    const QString word = line.mid(begin, end - begin);
    // A run such as "2e" starts with a digit and belongs to a number, so nothing is offered for
    // it.
    if (word.isEmpty() || word[0].isDigit()) return {};
    // A name in a comment or in an appended result is no name.
    const QString before = line.left(begin).trimmed();
    if (before.startsWith(u'/') || line.left(begin).contains(u':')) return {};
    return word;
}

void NameCompleter::offer() {
    const QString word = wordBeforeCaret();
    if (word.isEmpty()) return hide();
    if (!filled) fill();
    names->setCompletionPrefix(word);
    const int count = names->completionCount();
    // A word that is already the only name it could become is left alone.
    if (count == 0 ||
        (count == 1 && names->currentCompletion().compare(word, Qt::CaseInsensitive) == 0))
        return hide();
    QAbstractItemView* popup = names->popup();
    // Choosing the first match in advance lets Enter or Tab take it without an arrow key.
    popup->setCurrentIndex(names->completionModel()->index(0, 0));
    QRect place = editor.cursorRect();
    // complete() takes the popup's width from this rectangle, and the caret's own width would be
    // far too narrow.
    place.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    names->complete(place);
}

void NameCompleter::hide() { names->popup()->hide(); }

void NameCompleter::insert(const QString& Name) {
    const QString word = wordBeforeCaret();
    // With no match, value(0) gives an invalid index whose data reads as false, so the name goes
    // in without a bracket.
    const bool function = model->match(model->index(0, 0), NameRole, Name, 1, Qt::MatchExactly)
                              .value(0)
                              .data(FunctionRole)
                              .toBool();
    // The name takes the case of what was typed: all small letters stay small.
    QString text = word == word.toLower() ? Name.toLower() : Name;
    // Taking SIN after typing "si" gives "sin(", after "Si" it gives "SIN(".
    if (function) text += u'(';
    QTextCursor caret = editor.textCursor();
    // Keeping the anchor selects the typed word, so insertText replaces it. The cursor is a copy
    // and has to be set back on the editor.
    caret.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(word.size()));
    caret.insertText(text);
    editor.setTextCursor(caret);
}

}  // namespace quenmar
