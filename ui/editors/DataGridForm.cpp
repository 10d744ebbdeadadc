#include "editors/DataGridForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/ParAxialDataForm.h"
#include "app/RefreshChain.h"
#include "app/Registry.h"
#include "editors/EditorLinks.h"
#include "editors/GlassDataForm.h"
#include "model/OptSystem.h"
#include "model/SurfaceEdit.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "widgets/Colors.h"
#include "widgets/Dialogs.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    return b;
}

std::string RadiusText(const TOpticalSurface& s) { return s.IsFlat() ? std::string("FLAT") : FloatToStr(s.Radius); }

// 1/x for a radius or curvature typed by the user; a zero or a value too small to
// invert ends the command instead of storing an infinite curvature or radius.
Real Reciprocal(Real x) {
    if (x == 0) throw EZeroDivide();
    const Real r = 1.0L / x;
    if (!std::isfinite(r)) throw EOverflow();
    return r;
}

}  // namespace

TDataGridForm::TDataGridForm(QWidget* parent) : TForm(parent) {
    setObjectName("DataGridForm");
    SetCaption("基本データ");

    Label1 = new QLabel(QString::fromUtf8("■平面はFLAT"), this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(QString::fromUtf8("■物点無限遠はINFINITY"), this);
    Label2->setObjectName("Label2");
    BitBtn1 = MakeButton(this, "BitBtn1", "曲率半径表示");
    BitBtn2 = MakeButton(this, "BitBtn2", "曲率表示");
    BitBtn3 = MakeButton(this, "BitBtn3", "データ確定");
    BitBtn4 = MakeButton(this, "BitBtn4", "屈折率読み込み");
    BitBtn4->hide();
    BitBtn5 = MakeButton(this, "BitBtn5", "削除");
    BitBtn6 = MakeButton(this, "BitBtn6", "挿入");
    Button1 = MakeButton(this, "Button1", "ガラス選択");
    BitBtn7 = MakeButton(this, "BitBtn7", "近軸追跡");

    DataGrid = new StringGrid(this, 6, 67);
    DataGrid->setObjectName("DataGrid");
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
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    DataGrid->SetCells(1, 0, "曲率半径");
    DataGrid->SetCells(0, 1, "物点面");
    for (int r = 2; r <= n + 1; ++r) DataGrid->SetCells(0, r, std::to_string(r - 1));
    DataGrid->SetCells(0, n + 2, "焦点面");
    for (int r = 1; r <= n + 2; ++r) DataGrid->SetCells(1, r, RadiusText(sys.SurfaceByNumber(r - 1)));
}

void TDataGridForm::ShowCurvature() {
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    DataGrid->SetCells(1, 0, "曲率");
    DataGrid->SetCells(0, 1, "物点面");
    for (int r = 2; r <= n + 1; ++r) DataGrid->SetCells(0, r, std::to_string(r - 1));
    DataGrid->SetCells(0, n + 2, "焦点面");
    for (int r = 1; r <= n + 2; ++r) DataGrid->SetCells(1, r, FloatToStr(sys.SurfaceByNumber(r - 1).Curvature));
}

void TDataGridForm::ShowSpacing() {
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    DataGrid->SetCells(2, 1, " ");
    for (int r = 2; r <= n + 2; ++r) DataGrid->SetCells(2, r, FloatToStr(sys.SurfaceByNumber(r - 1).Diameter));
    DataGrid->SetCells(3, 1, ObjectDistanceText(sys.ObjectDistance));
    for (int r = 2; r <= n; ++r) DataGrid->SetCells(3, r, FloatToStr(sys.Medium(r - 1).Thickness));
    for (int r = 1; r <= n + 1; ++r) {
        DataGrid->SetCells(4, r, FloatToStr(sys.Medium(r - 1).Index[0]));
        DataGrid->SetCells(5, r, SjisToQ(sys.Medium(r - 1).GlassName));
    }
}

// One row of columns 1 and 2: the radius (or curvature) and, below the object
// surface, the diameter. Radius and curvature are stored together.
void TDataGridForm::ApplySurfaceRow(int row, TOpticalSurface& surface) {
    if (Mode == GridMode::Radius) {
        if (CellIs(*DataGrid, 1, row, "FLAT")) {
            surface.Radius = FlatRadius;
            surface.Curvature = 0;
        } else {
            const Real radius = CellNumber(*DataGrid, 1, row);
            if (radius > 1e10L) {
                surface.Radius = FlatRadius;
                surface.Curvature = 0;
            } else {
                surface.Curvature = Reciprocal(radius);
                surface.Radius = radius;
            }
        }
    } else {
        const Real curvature = CellNumber(*DataGrid, 1, row);
        if (curvature != 0) {
            surface.Radius = Reciprocal(curvature);
            surface.Curvature = curvature;
        } else {
            surface.Radius = FlatRadius;
            surface.Curvature = 0;
        }
    }
    if (row >= 2) surface.Diameter = CellNumber(*DataGrid, 2, row);
}

void TDataGridForm::ApplyGrid() {
    if (!Shown) return;
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    for (int r = 1; r <= n + 2; ++r) ApplySurfaceRow(r, sys.SurfaceByNumber(r - 1));

    if (CellIs(*DataGrid, 3, 1, "INFINITY")) {
        sys.ObjectDistance = InfiniteObjectDistance;
    } else {
        sys.ObjectDistance = CellNumber(*DataGrid, 3, 1);
        GiveObjectDistanceToViews(sys.ObjectDistance);
        GiveObjectDistanceTextToSpot(DataGrid->CellText(3, 1));
    }
    for (int r = 2; r <= n; ++r) sys.Medium(r - 1).Thickness = CellNumber(*DataGrid, 3, r);
    for (int r = 1; r <= n + 1; ++r) sys.Medium(r - 1).Index[0] = CellNumber(*DataGrid, 4, r);
    for (int r = 1; r <= n + 1; ++r) sys.Medium(r - 1).GlassName = QToSjis(DataGrid->Cells(5, r));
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

void TDataGridForm::SetGlassTarget() {
    if (auto* g = Windows().GlassDataForm) g->TargetMedium = DataGrid->Row() - 1;
}

void TDataGridForm::Button1Click() {
    SetGlassTarget();
    if (auto* g = Windows().GlassDataForm) g->ShowForm();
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

void TDataGridForm::BitBtn5Click() {
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    const int r = DataGrid->Row();
    if (r < 2 || r > n + 1) return;
    if (MessageConfirm("光学面を削除します。", ConfirmButtons::YesNoCancel) != DialogButton::Yes) return;
    if (n == 1) {
        MessageInfo("この面は削除できません。");
        return;
    }
    DeleteSurface(sys, MergeSystem(), r - 1);
    RefreshAfterSurfaceChange();
}

void TDataGridForm::BitBtn6Click() {
    TOptSystem& sys = CurrentSystem();
    const int n = sys.GetSurfaceCount();
    const int r = DataGrid->Row();
    if (r < 1 || r > n) return;
    if (MessageConfirm("光学面を挿入します。", ConfirmButtons::YesNoCancel) != DialogButton::Yes) return;
    InsertSurface(sys, MergeSystem(), r);
    RefreshAfterSurfaceChange();
}

void TDataGridForm::RefreshFromModel() {
    if (Mode == GridMode::Curvature)
        BitBtn2Click();
    else
        BitBtn1Click();
    SetCaption("基本データ/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

}  // namespace velm
