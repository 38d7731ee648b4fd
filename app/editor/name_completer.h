#pragma once

#include <QObject>
#include <QStringList>

class QCompleter;
class QKeyEvent;
class QPlainTextEdit;
class QStandardItemModel;

namespace quenmar {

// Offers the functions (with their arguments and a line on each) and the known variables for
// the name being typed before the editor's caret; Tab or Enter takes the one chosen.
class NameCompleter : public QObject {
    Q_OBJECT
public:
    explicit NameCompleter(QPlainTextEdit& Editor);

    // The variables to offer beside the functions, upper case.
    void setVariables(const QStringList& Names);
    // To be asked before the editor handles Event: true when the offer takes the key, which the
    // editor then leaves alone.
    bool takesKey(const QKeyEvent& Event) const;
    // To be called after the editor handled a key that typed or erased: offers the names that
    // begin with the word before the caret, or hides the offer.
    void offer();
    void hide();
    QCompleter* completer() const { return names; }

private:
    void fill();
    void insert(const QString& Name);
    // The name characters right before the caret.
    QString wordBeforeCaret() const;

    QPlainTextEdit& editor;
    QCompleter* names;
    QStandardItemModel* model;
    QStringList variables;
    bool filled = false;
};

}  // namespace quenmar
