#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include "painting.h"

namespace quenmar {

// One line of text in the about picture, its top-left corner at (X, Y).
struct CreditLine {
    int X;
    int Y;
    bool Bold;
    QString Text;
};

// The about picture's text lines, top to bottom. The instruments are named from the build: the
// Qt version running (and the one built against, when it differs), the engine's version, its
// machine-code assembler when it has one, and the compiler.
QList<CreditLine> CreditLines();

// The about picture, 423 × 280: the embossed title and the credit lines on the button face.
QImage DrawAboutPicture();

// The modal about box: the program's icon, the about picture drawn once when the box is created,
// and "O&K".
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* Parent = nullptr);

protected:
    void showEvent(QShowEvent* Event) override;
    // Enter and Return close the box as "O&K" does, which takes no focus of its own.
    void keyPressEvent(QKeyEvent* Event) override;
};

}  // namespace quenmar
