#pragma once
#include <memory>

#include "design/LongitudinalChangeTable.h"
#include "widgets/Form.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velm {

class SpinEdit;
class SpreadsheetApplication;
class SpreadsheetBook;
class SpreadsheetSheet;
class TOptSystem;

// "縦収差ベンディング変化表": the change of eight real-ray aberration values of the whole
// system per surface when each curvature in turn is raised by a percentage of itself, at
// the incidence angle of the longitudinal-aberration bending window; appended as text and
// exported as a workbook (later exports rewrite the same one).
class TBendAbeForm : public TForm {
    Q_OBJECT
public:
    explicit TBendAbeForm(QWidget* parent = nullptr);
    ~TBendAbeForm() override;

    QLabel* Label1;         // "増分："
    SpinEdit* SpinEdit1;    // step in percent
    QLabel* Label2;         // "%"
    QPushButton* Button1;   // "変化表計算"
    QPushButton* Button2;   // "OutputToExcel"
    QPlainTextEdit* Memo1;

    double ChangeFraction = 0.01;
    LongitudinalChangeTable Table;
    std::unique_ptr<TOptSystem> WorkSystem;  // lives as long as the window
    std::unique_ptr<SpreadsheetApplication> SpreadsheetApp;  // kept across exports
    SpreadsheetBook* SpreadsheetWorkbook = nullptr;
    SpreadsheetSheet* SpreadsheetWorksheet = nullptr;

    void FormCreate() {}
    void SpinEdit1Change();
    void Button1Click();  // compute the change table
    void Button2Click();  // export
};

}  // namespace velm
