#pragma once
#include <QString>

#include "editors/pages/BasicColumns.h"
#include "widgets/Form.h"

class QLabel;
class QPushButton;

namespace velm {

class StringGrid;

// "基本データ": radius or curvature, clear diameter, spacing, d-line index and
// glass name of every surface as one grid, with insertion and deletion of surfaces.
class TDataGridForm : public TForm {
    Q_OBJECT
public:
    using GridMode = CurvatureMode;

    explicit TDataGridForm(QWidget* parent = nullptr);

    QLabel* Label1;        // "■平面はFLAT"
    QLabel* Label2;        // "■物点無限遠はINFINITY"
    QPushButton* BitBtn1;  // "曲率半径表示"
    QPushButton* BitBtn2;  // "曲率表示"
    QPushButton* BitBtn3;  // "データ確定"
    QPushButton* BitBtn4;  // "屈折率読み込み" (hidden)
    QPushButton* BitBtn5;  // "削除"
    QPushButton* BitBtn6;  // "挿入"
    QPushButton* Button1;  // "ガラス選択"
    QPushButton* BitBtn7;  // "近軸追跡"
    StringGrid* DataGrid;

    GridMode Mode = GridMode::Radius;
    bool Shown = false;  // apply does nothing until the grid was shown once

    void FormCreate();
    void BitBtn1Click();  // show radii
    void BitBtn2Click();  // show curvatures
    void BitBtn3Click();  // apply
    void BitBtn4Click() {}
    void BitBtn5Click();  // delete the surface of the current row
    void BitBtn6Click();  // insert a surface at the current row
    void BitBtn7Click();  // apply and trace
    void Button1Click();  // glass selection for the current row's medium
    void DataGridKeyPress(char& key);
    void DataGridClick();
    void DataGridDblClick();
    void DataGridSetEditText(int col, int row, const QString& text);

    // The main window's RefreshAll: redisplay in the current mode.
    void RefreshFromModel();

    void ShowRadius();
    void ShowCurvature();
    void ShowSpacing();
    void ApplyGrid();

private:
    void ShowMode(GridMode mode);
    void SetColoursBlack();
    void SetGlassTarget();
};

}  // namespace velm
