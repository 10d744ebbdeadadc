#pragma once
#include <memory>

#include "design/CoefficientBending.h"
#include "platform/Real.h"
#include "widgets/Form.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QWidget;

namespace velm {

class PaintBox;
class SpinEdit;
class SpreadsheetApplication;
class SpreadsheetBook;
class SpreadsheetSheet;
class StringGrid;
class TOptSystem;

// "ベンディングによる収差係数変化": bends one element in eleven steps and shows the
// third-order totals of the whole system as a table and a graph; confirms a chosen
// state into the current system; builds the coefficient change table per surface and
// exports it as a workbook.
class TBendingForm : public TForm {
    Q_OBJECT
public:
    explicit TBendingForm(QWidget* parent = nullptr);
    ~TBendingForm() override;

    QLabel* Label1;         // "基準面"
    SpinEdit* SpinEdit1;    // base surface
    QLabel* Label2;         // "対向面"
    SpinEdit* SpinEdit2;    // opposite surface
    QLabel* Label3;         // "ベンディング量："
    SpinEdit* SpinEdit3;    // step in percent
    QLabel* Label4;         // "％"
    QPushButton* Button1;   // "計算"
    QPushButton* Button2;   // "確定"
    QPushButton* Button3;   // "変化表作成"
    QPushButton* Button4;   // "Excel-Output"
    QTabWidget* PageControl1;
    QWidget* TabSheet1;     // "ベンディング表"
    QWidget* TabSheet2;     // "変化量グラフ"
    QWidget* TabSheet3;     // "変化表"
    StringGrid* StringGrid1;
    PaintBox* PaintBox1;
    QLabel* Label5;         // "スケール："
    QLabel* Label6;         // the scale value
    QScrollBar* ScrollBar1;
    QCheckBox* CheckBox1;   // "球面収差"
    QCheckBox* CheckBox2;   // "コマ収差"
    QCheckBox* CheckBox3;   // "非点収差"
    QCheckBox* CheckBox4;   // "ﾍﾟｯﾂﾊﾟｰﾙ和"
    QCheckBox* CheckBox5;   // "歪曲収差"
    QCheckBox* CheckBox6;   // "色収差"
    QCheckBox* CheckBox7;   // "倍率色収差"
    QPlainTextEdit* Memo1;  // the change tables

    // Window state.
    int BaseSurface = 1;
    int OppositeSurface = 2;
    double BendFraction = 0.02;
    Real GraphScale = 3;
    CoefficientBendingStates States;
    CoefficientChangeTable ChangeTable;
    std::unique_ptr<TOptSystem> BendSystem;
    std::unique_ptr<TOptSystem> ChangeSystem;
    std::unique_ptr<SpreadsheetApplication> SpreadsheetApp;
    SpreadsheetBook* SpreadsheetWorkbook = nullptr;
    SpreadsheetSheet* SpreadsheetWorksheet = nullptr;

    void FormCreate();
    void FormShow() override;
    void SpinEdit1Change();
    void SpinEdit2Change();
    void SpinEdit3Change();
    void ScrollBar1Change();
    void Button1Click();  // compute
    void Button2Click();  // confirm the selected row
    void Button3Click();  // build the change table
    void Button4Click();  // export the change table
    void PageControl1Change();
    void CheckBoxClick();  // a series switched on or off

    void FillBendingTable();
    void DrawBendingGraph();

private:
    void SetSurfaceLimits();
    void PaintGraph(QPainter& painter);
};

}  // namespace velm
