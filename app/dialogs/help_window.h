#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;

namespace quenmar {

// The help list: examples, operators and functions, one entry per line.
QStringList HelpLines();

// The modeless help window: one list of the help lines filling it. Closing it, or Escape, only
// hides it.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* Parent = nullptr);

private:
    QListWidget* helpList = nullptr;
};

}  // namespace quenmar
