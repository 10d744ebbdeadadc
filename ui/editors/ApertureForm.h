#pragma once
#include <memory>

#include "widgets/Form.h"

class QLabel;
class QPushButton;

namespace velm {

class StringGrid;
class AperturePage;

// "開口形": non-round apertures (shape, size, shift, tilt) and the central obscuration.
class TApertureForm : public TForm {
    Q_OBJECT
public:
    explicit TApertureForm(QWidget* parent = nullptr);
    ~TApertureForm() override;

    QLabel* Label1;  // "■判別　円形以外はTrueに"
    QLabel* Label2;  // "■形状　Rect Oval UpperOval"
    StringGrid* StringGrid1;
    QPushButton* BitBtn1;  // "表示"
    QPushButton* BitBtn2;  // "確定"

    std::unique_ptr<AperturePage> Page;

    void FormCreate() {}
    void BitBtn1Click();  // show
    void BitBtn2Click();  // apply, show, RefreshAll

    void RefreshFromModel();
};

}  // namespace velm
