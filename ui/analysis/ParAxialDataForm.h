#pragma once
#include <memory>

#include "widgets/Form.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace velm {

class StringGrid;
class TParAxialRay;

// The paraxial data window: runs the paraxial trace of CurrentSystem and shows
// the summary, the meridional and sagittal tables per line and, on its second
// page, the ray height and reduced angle at every surface.
class TParAxialDataForm : public TForm {
    Q_OBJECT
public:
    explicit TParAxialDataForm(QWidget* parent = nullptr);
    ~TParAxialDataForm() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // "近軸値"
    QWidget* TabSheet2;  // "像高*傾角"
    QListWidget* ListBox1;
    StringGrid* StringGrid1;  // meridional
    QLabel* Label3;
    StringGrid* StringGrid2;  // sagittal
    QPushButton* BitBtn1;     // "近軸追跡"
    QPushButton* BitBtn2;     // "表示"
    QPushButton* BitBtn3;     // "非共軸系近軸追跡"
    QPushButton* BitBtn4;     // "表示"
    QPlainTextEdit* Memo1;    // the note
    QLabel* Label1;
    StringGrid* StringGrid3;  // heights
    QLabel* Label2;
    StringGrid* StringGrid4;  // reduced angles
    QPushButton* BitBtn5;     // "表示"
    QPushButton* BitBtn6;     // "近軸追跡"

    // The ray whose tables the height and angle page shows; kept for the program's life.
    std::unique_ptr<TParAxialRay> DisplayRay;

    void FormCreate();
    void BitBtn1Click();  // full trace
    void BitBtn2Click();  // all displays
    void BitBtn3Click();  // non-coaxial trace
    void BitBtn4Click();  // sagittal table
    void BitBtn5Click();  // height and angle tables
    void BitBtn6Click();  // full trace

    void ShowSummary();
    void ShowMeridional();
    void ShowSagittal();
    void ShowRayTables();
};

}  // namespace velm
