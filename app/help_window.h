#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;

namespace quenmar {

// The help list: examples, operators and functions, one entry per line.
QStringList HelpLines();

// The modeless help window: one list of the help lines filling it. Closing it only hides it.
class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* Parent = nullptr);

private:
    QListWidget* ListBox1;
};

}  // namespace quenmar
