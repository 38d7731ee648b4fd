#pragma once

#include <QDialog>
#include <QImage>

#include "painting.h"

namespace quenmar {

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
