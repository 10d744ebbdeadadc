#include "editors/DataGridForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/ParAxialDataForm.h"
#include "app/RefreshChain.h"
#include "app/Registry.h"
#include "editors/EditorLinks.h"
#include "editors/SurfaceRowCommands.h"
#include "editors/pages/BasicColumns.h"
#include "model/OptSystem.h"
#include "widgets/Colors.h"
#include "widgets/Controls.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

TDataGridForm::TDataGridForm(QWidget* parent) : TForm(parent) {
    setObjectName("DataGridForm");
    SetCaption("基本データ");

    Label1 = MakeLabel(this, "Label1", "■平面はFLAT");
    Label2 = MakeLabel(this, "Label2", "■物点無限遠はINFINITY");
    BitBtn1 = MakeButton(this, "BitBtn1", "曲率半径表示");
    BitBtn2 = MakeButton(this, "BitBtn2", "曲率表示");
    BitBtn3 = MakeButton(this, "BitBtn3", "データ確定");
    BitBtn4 = MakeButton(this, "BitBtn4", "屈折率読み込み");
    BitBtn4->hide();
    BitBtn5 = MakeButton(this, "BitBtn5", "削除");
    BitBtn6 = MakeButton(this, "BitBtn6", "挿入");
    Button1 = MakeButton(this, "Button1", "ガラス選択");
    BitBtn7 = MakeButton(this, "BitBtn7", "近軸追跡");

    DataGrid = MakeGrid(this, "DataGrid", 6, 67);
    DataGrid->SetFixedRows(1);
    DataGrid->SetFixedCols(1);
    DataGrid->SetEditable(true);
    DataGrid->SetDefaultColWidth(96);
    DataGrid->SetDefaultRowHeight(22);
    DataGrid->SetColWidths(0, 56);
    const char* const headings[] = {"曲率半径", "口径", "面間隔", "ｄ線屈折率", "ガラス名"};
    for (int c = 0; c < 5; ++c) DataGrid->SetCells(c + 1, 0, headings[c]);

    auto* notes = new QVBoxLayout;
    notes->addWidget(Label1);
    notes->addWidget(Label2);
    auto* top = new QHBoxLayout;
    top->addLayout(notes);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn5, BitBtn6, Button1, BitBtn7}) top->addWidget(b);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DataGrid);
    resize(640, 480);

    OnClick(BitBtn1, [this] { BitBtn1Click(); });
    OnClick(BitBtn2, [this] { BitBtn2Click(); });
    OnClick(BitBtn3, [this] { BitBtn3Click(); });
    OnClick(BitBtn4, [this] { BitBtn4Click(); });
    OnClick(BitBtn5, [this] { BitBtn5Click(); });
    OnClick(BitBtn6, [this] { BitBtn6Click(); });
    OnClick(BitBtn7, [this] { BitBtn7Click(); });
    OnClick(Button1, [this] { Button1Click(); });
    DataGrid->OnKeyPress = [this](char& key) { DataGridKeyPress(key); };
    DataGrid->OnClick = [this] { DataGridClick(); };
    DataGrid->OnDblClick = [this] { DataGridDblClick(); };
    DataGrid->OnSetEditText = [this](int c, int r, const QString& t) { DataGridSetEditText(c, r, t); };
}

void TDataGridForm::FormCreate() {}

void TDataGridForm::SetColoursBlack() {
    DataGrid->SetTextColorBGR(clr::Black);
    SetCaptionColor(BitBtn3, clr::Black);
    SetCaptionColor(BitBtn7, clr::Black);
}

void TDataGridForm::ShowMode(GridMode mode) {
    SetColoursBlack();
    DataGrid->ClearCells(0, 5, 1, 66);
    Mode = mode;
    Shown = true;
    if (mode == GridMode::Radius)
        ShowRadius();
    else
        ShowCurvature();
    ShowSpacing();
    SetCaption("基本データ/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

void TDataGridForm::BitBtn1Click() { ShowMode(GridMode::Radius); }

void TDataGridForm::BitBtn2Click() { ShowMode(GridMode::Curvature); }

void TDataGridForm::ShowRadius() {
    const TOptSystem& sys = CurrentSystem();
    ShowSurfaceRowLabels(*DataGrid, sys);
    ShowSurfaceColumn(*DataGrid, 1, sys, CurvatureMode::Radius);
}

void TDataGridForm::ShowCurvature() {
    const TOptSystem& sys = CurrentSystem();
    ShowSurfaceRowLabels(*DataGrid, sys);
    ShowSurfaceColumn(*DataGrid, 1, sys, CurvatureMode::Curvature);
}

void TDataGridForm::ShowSpacing() {
    const TOptSystem& sys = CurrentSystem();
    ShowDiameterColumn(*DataGrid, 2, sys);
    ShowSpacingColumn(*DataGrid, 3, sys);
    ShowIndexColumn(*DataGrid, 4, sys, 0);
    ShowGlassColumn(*DataGrid, 5, sys);
}

void TDataGridForm::ApplyGrid() {
    if (!Shown) return;
    TOptSystem& sys = CurrentSystem();
    ApplySurfaceColumns(*DataGrid, 1, 2, sys, Mode);
    ApplyObjectDistance(*DataGrid, 3, sys, ObjectDistanceCopies::ViewsAndSpotField);
    ApplyThicknesses(*DataGrid, 3, sys);
    ApplyIndexColumn(*DataGrid, 4, sys, 0);
    ApplyGlassColumn(*DataGrid, 5, sys);
}

void TDataGridForm::BitBtn3Click() {
    ApplyGrid();
    RefreshAll();
}

void TDataGridForm::BitBtn7Click() {
    BitBtn3Click();
    if (auto* p = Windows().ParAxialDataForm) p->BitBtn1Click();
    SetColoursBlack();
}

void TDataGridForm::SetGlassTarget() { SetGlassTargetMedium(DataGrid->Row() - 1); }

void TDataGridForm::Button1Click() {
    SetGlassTarget();
    ShowGlassWindow();
}

void TDataGridForm::DataGridKeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    ApplyGrid();
    RefreshAll();
}

void TDataGridForm::DataGridClick() {
    SetGlassTarget();
    ApplyGrid();
    RefreshAll();
}

void TDataGridForm::DataGridDblClick() {
    if (DataGrid->Col() == 5) Button1Click();
}

void TDataGridForm::DataGridSetEditText(int, int, const QString&) {
    DataGrid->SetTextColorBGR(clr::Navy);
    SetCaptionColor(BitBtn3, clr::Red);
    SetCaptionColor(BitBtn7, clr::Red);
}

void TDataGridForm::BitBtn5Click() { DeleteSurfaceOfRow(DataGrid->Row()); }

void TDataGridForm::BitBtn6Click() { InsertSurfaceAtRow(DataGrid->Row()); }

void TDataGridForm::RefreshFromModel() {
    if (Mode == GridMode::Curvature)
        BitBtn2Click();
    else
        BitBtn1Click();
    SetCaption("基本データ/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

}  // namespace velm
