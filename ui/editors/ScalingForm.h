#pragma once
#include "widgets/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velm {

// The scaling window: shows the focal length at the d line and scales every
// length of CurrentSystem to a wanted focal length. Created by the main menu's
// "スケーリング", one window per use; it frees itself when closed.
class TScalingForm : public TForm {
    Q_OBJECT
public:
    explicit TScalingForm(QWidget* owner);

    QLabel* Label1;        // "現在の焦点距離："
    QLineEdit* Edit1;      // read-only focal length
    QPushButton* Button1;  // "Scaling"

    void FormCreate();
    void Button1Click();
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace velm
