#pragma once
#include <memory>

#include "widgets/Form.h"

class QLabel;
class QPushButton;

namespace velm {

class StringGrid;
class NonCoaxialPage;

// "非共軸": decentring, axis shift and axis rotation of every surface, from which
// the decentring direction and the axis rotation matrix of the trace follow.
class TCoAxialForm : public TForm {
    Q_OBJECT
public:
    explicit TCoAxialForm(QWidget* parent = nullptr);
    ~TCoAxialForm() override;

    QLabel* Label1;  // "面偏心"
    QLabel* Label2;  // "光軸移動"
    QLabel* Label3;  // "光軸回転"
    StringGrid* DataGrid1;  // 面偏心
    StringGrid* DataGrid2;  // 光軸移動
    StringGrid* DataGrid3;  // 光軸回転
    QPushButton* BitBtn1;   // "表示"
    QPushButton* BitBtn2;   // "確定"

    std::unique_ptr<NonCoaxialPage> Page;

    void FormCreate() {}
    void BitBtn1Click();  // show
    void BitBtn2Click();  // apply, show, NonCoaxial, RefreshAll

    void RefreshFromModel();
};

}  // namespace velm
