#include "editors/MediumGridForm.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/ParAxialDataForm.h"
#include "app/RefreshChain.h"
#include "app/Registry.h"
#include "editors/DataGridForm.h"
#include "editors/EditorLinks.h"
#include "editors/UnitedDataForm.h"
#include "editors/pages/BasicColumns.h"
#include "editors/pages/BasicDataPage.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "widgets/Colors.h"
#include "widgets/Controls.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

namespace {

constexpr int kFirstLineColumn = 3;

}  // namespace

TMediumGridForm::TMediumGridForm(QWidget* parent) : TForm(parent) {
    setObjectName("MediumGridForm");
    SetCaption("屈折率");

    BitBtn1 = MakeButton(this, "BitBtn1", "表示");
    BitBtn2 = MakeButton(this, "BitBtn2", "データ確定");
    BitBtn3 = MakeButton(this, "BitBtn3", "屈折率読み込み");
    BitBtn3->hide();
    Button1 = MakeButton(this, "Button1", "ガラス選択");
    BitBtn4 = MakeButton(this, "BitBtn4", "近軸追跡");

    DataGrid = MakeGrid(this, "DataGrid", 13, 67);
    DataGrid->SetFixedRows(1);
    DataGrid->SetFixedCols(1);
    DataGrid->SetEditable(true);
    // Wide enough for a six-decimal index in this font.
    DataGrid->SetDefaultColWidth(76);
    DataGrid->SetDefaultRowHeight(22);
    DataGrid->SetColWidths(0, 84);

    auto* top = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, Button1, BitBtn4}) top->addWidget(b);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DataGrid);
    resize(1040, 480);

    OnClick(BitBtn1, [this] { BitBtn1Click(); });
    OnClick(BitBtn2, [this] { BitBtn2Click(); });
    OnClick(BitBtn3, [this] { BitBtn3Click(); });
    OnClick(BitBtn4, [this] { BitBtn4Click(); });
    OnClick(Button1, [this] { Button1Click(); });
    DataGrid->OnKeyPress = [this](char& key) { DataGridKeyPress(key); };
    DataGrid->OnClick = [this] { DataGridClick(); };
    DataGrid->OnDblClick = [this] { DataGridDblClick(); };
    DataGrid->OnSetEditText = [this](int c, int r, const QString& t) { DataGridSetEditText(c, r, t); };
}

void TMediumGridForm::FormCreate() {}

void TMediumGridForm::SetColoursBlack() {
    DataGrid->SetTextColorBGR(clr::Black);
    SetCaptionColor(BitBtn2, clr::Black);
    SetCaptionColor(BitBtn4, clr::Black);
}

void TMediumGridForm::BitBtn1Click() {
    const TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    SetColoursBlack();
    DataGrid->ClearCells(0, 12, 0, 66);
    DataGrid->SetCells(0, 1, "物点距離");
    for (int r = 2; r <= n; ++r) DataGrid->SetCells(0, r, std::to_string(r - 1) + "  間隔");
    DataGrid->SetCells(0, n + 1, "焦点面距離");
    DataGrid->SetCells(1, 0, "面間隔");
    DataGrid->SetCells(2, 0, "ガラス名");
    ShowMedia();
    Shown = true;
    SetCaption("屈折率/" + FromQ(SjisToQ(sys.SystemName)));
}

void TMediumGridForm::ShowMedia() {
    const TOptSystem& sys = CurrentSystem();
    ShowSpacingColumn(*DataGrid, 1, sys);
    DataGrid->SetCells(1, sys.GetSurfaceCount() + 1, FloatToStr(sys.BackFocus[0]));  // shown only
    ShowGlassColumn(*DataGrid, 2, sys);
    ShowLineColumns(*DataGrid, kFirstLineColumn, sys);
}

void TMediumGridForm::ApplyMedia() {
    if (!Shown) return;
    TOptSystem& sys = CurrentSystem();
    ApplyObjectDistance(*DataGrid, 1, sys, ObjectDistanceCopies::Views);
    ApplyThicknesses(*DataGrid, 1, sys);
    ApplyGlassColumn(*DataGrid, 2, sys);
    ApplyLineColumns(*DataGrid, kFirstLineColumn, sys);
}

void TMediumGridForm::BitBtn2Click() {
    ApplyMedia();
    BitBtn1Click();
    if (auto* d = Windows().DataGridForm) {
        for (int k = 0; k < 2; ++k) {
            if (d->Mode == TDataGridForm::GridMode::Curvature)
                d->BitBtn2Click();
            else
                d->BitBtn1Click();
        }
    }
    if (auto* u = Windows().UnitedDataForm) {
        if (u->Basic->Mode == CurvatureMode::Curvature)
            u->BitBtn2Click();
        else
            u->BitBtn1Click();
    }
    RefreshAll();
}

void TMediumGridForm::BitBtn4Click() {
    BitBtn2Click();
    if (auto* p = Windows().ParAxialDataForm) p->BitBtn1Click();
    SetColoursBlack();
}

void TMediumGridForm::SetGlassTarget() { SetGlassTargetMedium(DataGrid->Row() - 1); }

void TMediumGridForm::Button1Click() {
    SetGlassTarget();
    ShowGlassWindow();
}

void TMediumGridForm::DataGridKeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    ApplyMedia();
    RefreshAll();
}

void TMediumGridForm::DataGridClick() {
    SetGlassTarget();
    ApplyMedia();
    RefreshAll();
}

void TMediumGridForm::DataGridDblClick() {
    if (DataGrid->Col() == 2) Button1Click();
}

void TMediumGridForm::DataGridSetEditText(int, int, const QString&) {
    DataGrid->SetTextColorBGR(clr::Navy);
    SetCaptionColor(BitBtn2, clr::Red);
    SetCaptionColor(BitBtn4, clr::Red);
}

void TMediumGridForm::RefreshFromModel() {
    BitBtn1Click();
    SetCaption("屈折率/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

}  // namespace velm
