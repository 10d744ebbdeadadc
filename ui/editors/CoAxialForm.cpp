#include "editors/CoAxialForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/RefreshChain.h"
#include "editors/pages/NonCoaxialPage.h"
#include "model/OptSystem.h"
#include "widgets/Controls.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

TCoAxialForm::TCoAxialForm(QWidget* parent) : TForm(parent) {
    setObjectName("CoAxialForm");
    SetCaption("非共軸");
    Label1 = MakeLabel(this, "Label1", "面偏心");
    Label2 = MakeLabel(this, "Label2", "光軸移動");
    Label3 = MakeLabel(this, "Label3", "光軸回転");
    DataGrid1 = MakeGrid(this, "DataGrid1");
    DataGrid2 = MakeGrid(this, "DataGrid2");
    DataGrid3 = MakeGrid(this, "DataGrid3");
    BitBtn1 = MakeButton(this, "BitBtn1", "表示");
    BitBtn2 = MakeButton(this, "BitBtn2", "確定");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    auto* grids = new QGridLayout;
    grids->addWidget(Label1, 0, 0, 1, 2);
    grids->addWidget(DataGrid1, 1, 0, 1, 2);
    grids->addWidget(Label2, 2, 0);
    grids->addWidget(DataGrid2, 3, 0);
    grids->addWidget(Label3, 2, 1);
    grids->addWidget(DataGrid3, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(grids);
    resize(720, 640);

    Page = std::make_unique<NonCoaxialPage>(DataGrid1, DataGrid2, DataGrid3);
    Page->ApplyButtons = {BitBtn2};

    OnClick(BitBtn1, [this] { BitBtn1Click(); });
    OnClick(BitBtn2, [this] { BitBtn2Click(); });
    Page->ConnectGrids({[this] { BitBtn2Click(); }, {}, {}});
}

TCoAxialForm::~TCoAxialForm() = default;

void TCoAxialForm::BitBtn1Click() {
    Page->Show(CurrentSystem());
    SetCaption("非共軸/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

void TCoAxialForm::BitBtn2Click() {
    TOptSystem& sys = CurrentSystem();
    Page->Apply(sys);
    BitBtn1Click();
    UpdateNonCoaxial(sys);
    RefreshAll();
}

void TCoAxialForm::RefreshFromModel() { BitBtn1Click(); }

}  // namespace velm
