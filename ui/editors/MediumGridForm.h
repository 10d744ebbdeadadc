#pragma once
#include <QString>

#include "widgets/Form.h"

class QPushButton;

namespace velm {

class StringGrid;

// "屈折率": spacing, glass name and the refractive index of every medium at
// every line in use, one column per line in display order.
class TMediumGridForm : public TForm {
    Q_OBJECT
public:
    explicit TMediumGridForm(QWidget* parent = nullptr);

    QPushButton* BitBtn1;  // "表示"
    QPushButton* BitBtn2;  // "データ確定"
    QPushButton* BitBtn3;  // "屈折率読み込み" (hidden)
    QPushButton* Button1;  // "ガラス選択"
    QPushButton* BitBtn4;  // "近軸追跡"
    StringGrid* DataGrid;

    bool Shown = false;

    void FormCreate();
    void BitBtn1Click();  // show
    void BitBtn2Click();  // apply and redisplay the editors
    void BitBtn3Click() {}
    void BitBtn4Click();  // apply and trace
    void Button1Click();
    void DataGridKeyPress(char& key);
    void DataGridClick();
    void DataGridDblClick();
    void DataGridSetEditText(int col, int row, const QString& text);

    void RefreshFromModel();

    void ShowMedia();
    void ApplyMedia();

private:
    void SetColoursBlack();
    void SetGlassTarget();
};

}  // namespace velm
