#include "editors/CoAxialForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/RefreshChain.h"
#include "editors/pages/NonCoaxialPage.h"
#include "model/OptSystem.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

TCoAxialForm::TCoAxialForm(QWidget* parent) : TForm(parent) {
    setObjectName("CoAxialForm");
    SetCaption("非共軸");
    Label1 = MakeLabel(this, "Label1", "面偏心");
    Label2 = MakeLabel(this, "Label2", "光軸移動");
    Label3 = MakeLabel(this, "Label3", "光軸回転");
    DataGrid1 = new StringGrid(this);
    DataGrid1->setObjectName("DataGrid1");
    DataGrid2 = new StringGrid(this);
    DataGrid2->setObjectName("DataGrid2");
    DataGrid3 = new StringGrid(this);
    DataGrid3->setObjectName("DataGrid3");
    BitBtn1 = new QPushButton(QString::fromUtf8("表示"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QString::fromUtf8("確定"), this);
    BitBtn2->setObjectName("BitBtn2");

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
    for (StringGrid* g : {DataGrid1, DataGrid2, DataGrid3}) {
        g->OnKeyPress = [this](char& key) { DataGridKeyPress(key); };
        g->OnSetEditText = [this](int, int, const QString&) { Page->MarkEdited(); };
    }
    DataGrid1->OnDblClick = [this] { DataGrid1DblClick(); };
    DataGrid2->OnDblClick = [this] { DataGrid2DblClick(); };
    DataGrid3->OnDblClick = [this] { DataGrid3DblClick(); };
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

void TCoAxialForm::DataGridKeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    BitBtn2Click();
}

void TCoAxialForm::DataGrid1DblClick() { Page->DoubleClick(DataGrid1); }
void TCoAxialForm::DataGrid2DblClick() { Page->DoubleClick(DataGrid2); }
void TCoAxialForm::DataGrid3DblClick() { Page->DoubleClick(DataGrid3); }

void TCoAxialForm::RefreshFromModel() { BitBtn1Click(); }

}  // namespace velm
