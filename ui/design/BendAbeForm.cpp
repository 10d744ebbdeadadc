#include "design/BendAbeForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Registry.h"
#include "design/BendingForm2.h"
#include "model/OptSystem.h"
#include "platform/Spreadsheet.h"
#include "widgets/Controls.h"
#include "widgets/Cursor.h"
#include "widgets/SpinEdit.h"
#include "widgets/Text.h"

namespace velm {

TBendAbeForm::TBendAbeForm(QWidget* parent) : TForm(parent), WorkSystem(std::make_unique<TOptSystem>()) {
    setObjectName("BendAbeForm");
    SetCaption("縦収差ベンディング変化表");
    resize(860, 420);
    WorkSystem->Clear();

    Label1 = MakeLabel(this, "Label1", "増分：");
    SpinEdit1 = MakeSpinEdit(this, "SpinEdit1", 0, 100, 1);
    Label2 = MakeLabel(this, "Label2", "%");
    Button1 = MakeButton(this, "Button1", "変化表計算");
    Button2 = MakeButton(this, "Button2", "OutputToExcel");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    for (const std::string& line : LongitudinalChangeMemoIntro()) Memo1->appendPlainText(ToQ(line));

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(SpinEdit1);
    top->addWidget(Label2);
    top->addSpacing(12);
    top->addWidget(Button1);
    top->addWidget(Button2);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Memo1, 1);

    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    OnClick(Button1, [this] { Button1Click(); });
    OnClick(Button2, [this] { Button2Click(); });
}

TBendAbeForm::~TBendAbeForm() = default;

void TBendAbeForm::SpinEdit1Change() { ChangeFraction = SpinEdit1->Value() * 0.01; }

void TBendAbeForm::Button1Click() {
    ChangeFraction = SpinEdit1->Value() * 0.01;
    // The field angle is the one set in the longitudinal-aberration bending window.
    const Real angle = Windows().BendingForm2 ? Windows().BendingForm2->FieldAngle : 0;
    HourglassCursor busy;
    ComputeLongitudinalChangeTable(*WorkSystem, CurrentSystem(), MergeSystem(), ChangeFraction, angle, Table);
    for (const std::string& line : LongitudinalChangeMemoLines(Table)) Memo1->appendPlainText(ToQ(line));
    SetCaption("縦収差ベンディング変化表/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

void TBendAbeForm::Button2Click() {
    // One workbook for every export of this window; a failed first start can be repeated.
    if (!SpreadsheetApp) StartVisibleWorkbook(SpreadsheetApp, SpreadsheetWorkbook, SpreadsheetWorksheet);
    ExportLongitudinalChangeTable(Table, CurrentSystem(), *SpreadsheetWorksheet);
    SpreadsheetApp->Update();
}

}  // namespace velm
