#include "editors/AsphericalDataGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/RefreshChain.h"
#include "editors/pages/AsphericPage.h"
#include "editors/pages/CylinderPage.h"
#include "editors/pages/FreeformPage.h"
#include "editors/pages/FresnelPage.h"
#include "model/OptSystem.h"
#include "widgets/Controls.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

TAsphericalDataGrid::TAsphericalDataGrid(QWidget* parent) : TForm(parent) {
    setObjectName("AsphericalDataGrid");
    SetCaption("非球面");
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    // Page 1: conic and polynomial terms.
    auto* page1 = new QWidget;
    page1->setObjectName("TabSheet1");
    DataGrid = MakeGrid(page1, "DataGrid");
    BitBtn1 = MakeButton(page1, "BitBtn1", "表示");
    BitBtn2 = MakeButton(page1, "BitBtn2", "データ確定");
    BitBtn9 = MakeButton(page1, "BitBtn9", "近軸追跡");
    auto* l1 = new QVBoxLayout(page1);
    for (const char* text : {"■円錐係数を使う場合は判別をTrueに", "■円錐係数＝1+シュワルツシルド係数　（　1＝球面　0＝放物面　）",
                             "■非球面種：0＝多項式は使用しない　1＝偶数次　2＝奇数次",
                             "■追跡法：１＝接平面交点法　2＝1回目のみ接平面法　3＝垂線の足法"})
        l1->addWidget(MakeLabel(page1, nullptr, text));
    l1->addLayout(ButtonRow({BitBtn1, BitBtn2, BitBtn9}));
    l1->addWidget(DataGrid);
    PageControl1->addTab(page1, QString::fromUtf8("非球面係数"));

    // Page 2: arbitrary-order surface.
    auto* page2 = new QWidget;
    page2->setObjectName("TabSheet2");
    StringGrid1 = MakeGrid(page2, "StringGrid1");
    StringGrid2 = MakeGrid(page2, "StringGrid2");
    StringGrid3 = MakeGrid(page2, "StringGrid3");
    StringGrid4 = MakeGrid(page2, "StringGrid4");
    BitBtn3 = MakeButton(page2, "BitBtn3", "表示");
    BitBtn4 = MakeButton(page2, "BitBtn4", "確定");
    auto* l2 = new QVBoxLayout(page2);
    l2->addLayout(ButtonRow({BitBtn3, BitBtn4}));
    auto* grids2 = new QGridLayout;
    grids2->addWidget(StringGrid1, 1, 0);
    grids2->addWidget(MakeLabel(page2, nullptr, "Yの冪乗"), 0, 1);
    grids2->addWidget(StringGrid2, 1, 1);
    grids2->addWidget(MakeLabel(page2, nullptr, "Zの冪乗"), 2, 0);
    grids2->addWidget(StringGrid3, 3, 0);
    grids2->addWidget(MakeLabel(page2, nullptr, "係数"), 2, 1);
    grids2->addWidget(StringGrid4, 3, 1);
    l2->addLayout(grids2);
    PageControl1->addTab(page2, QString::fromUtf8("任意次数曲面"));

    // Page 3: cylinder and Fresnel surfaces.
    auto* page3 = new QWidget;
    page3->setObjectName("TabSheet3");
    StringGrid5 = MakeGrid(page3, "StringGrid5");
    StringGrid6 = MakeGrid(page3, "StringGrid6");
    BitBtn5 = MakeButton(page3, "BitBtn5", "表示");
    BitBtn6 = MakeButton(page3, "BitBtn6", "データ確定");
    BitBtn7 = MakeButton(page3, "BitBtn7", "表示");
    BitBtn8 = MakeButton(page3, "BitBtn8", "確定");
    BitBtn10 = MakeButton(page3, "BitBtn10", "近軸追跡");
    auto* cylinderSide = new QVBoxLayout;
    cylinderSide->addWidget(MakeLabel(page3, nullptr, "円筒面"));
    for (const char* text : {"■種別　1＝Ｚ軸平面　傾角は0", "2＝Y軸平面　傾角は0", "3＝上記以外", "■曲率で入力して下さい"})
        cylinderSide->addWidget(MakeLabel(page3, nullptr, text));
    cylinderSide->addLayout(ButtonRow({BitBtn5, BitBtn6, BitBtn10}));
    cylinderSide->addWidget(StringGrid5);
    auto* fresnelSide = new QVBoxLayout;
    fresnelSide->addWidget(MakeLabel(page3, nullptr, "フレネル面"));
    for (const char* text : {"■種別　1＝フラットエッジ", "2＝曲面エッジ", "■0ゾーン＝中央部ゼロゾーンの高さ"})
        fresnelSide->addWidget(MakeLabel(page3, nullptr, text));
    fresnelSide->addLayout(ButtonRow({BitBtn7, BitBtn8}));
    fresnelSide->addWidget(StringGrid6);
    auto* l3 = new QHBoxLayout(page3);
    l3->addLayout(cylinderSide);
    l3->addLayout(fresnelSide);
    PageControl1->addTab(page3, QString::fromUtf8("円筒面など"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    resize(900, 560);

    Aspheric = std::make_unique<AsphericPage>(DataGrid);
    Freeform = std::make_unique<FreeformPage>(StringGrid1, StringGrid2, StringGrid3, StringGrid4);
    Cylinder = std::make_unique<CylinderPage>(StringGrid5);
    Fresnel = std::make_unique<FresnelPage>(StringGrid6);
    Aspheric->ApplyButtons = {BitBtn2};
    Freeform->ApplyButtons = {BitBtn4};
    Cylinder->ApplyButtons = {BitBtn6};
    Fresnel->ApplyButtons = {BitBtn8};
    for (EditorPage* p : std::initializer_list<EditorPage*>{Aspheric.get(), Freeform.get(), Cylinder.get(), Fresnel.get()})
        p->TraceButtons = {BitBtn9, BitBtn10};

    OnClick(BitBtn1, [this] { BitBtn1Click(); });
    OnClick(BitBtn2, [this] { BitBtn2Click(); });
    OnClick(BitBtn3, [this] { BitBtn3Click(); });
    OnClick(BitBtn4, [this] { BitBtn4Click(); });
    OnClick(BitBtn5, [this] { BitBtn5Click(); });
    OnClick(BitBtn6, [this] { BitBtn6Click(); });
    OnClick(BitBtn7, [this] { BitBtn7Click(); });
    OnClick(BitBtn8, [this] { BitBtn8Click(); });
    OnClick(BitBtn9, [this] { BitBtn9Click(); });
    OnClick(BitBtn10, [this] { BitBtn10Click(); });

    Aspheric->ConnectGrids({Aspheric->ApplyAndRefresh(), Aspheric->ApplyAndRefresh(), {}});
    Freeform->ConnectGrids({Freeform->ApplyAndRefresh(), [this] { BitBtn4Click(); }, {}});
    Cylinder->ConnectGrids({Cylinder->ApplyAndRefresh(), Cylinder->ApplyAndRefresh(), {}});
    Fresnel->ConnectGrids({Fresnel->ApplyAndRefresh(), [this] { BitBtn8Click(); }, {}});
}

TAsphericalDataGrid::~TAsphericalDataGrid() = default;

void TAsphericalDataGrid::SetShownCaption() { SetCaption("非球面 /" + FromQ(SjisToQ(CurrentSystem().SystemName))); }

void TAsphericalDataGrid::BitBtn1Click() {
    Aspheric->Show(CurrentSystem());
    SetShownCaption();
}

void TAsphericalDataGrid::BitBtn2Click() {
    Aspheric->Apply(CurrentSystem());
    BitBtn1Click();
    RefreshAll();
}

void TAsphericalDataGrid::BitBtn3Click() {
    Freeform->Show(CurrentSystem());
    SetShownCaption();
}

void TAsphericalDataGrid::BitBtn4Click() {
    Freeform->Apply(CurrentSystem());
    BitBtn3Click();
    RefreshAll();
}

void TAsphericalDataGrid::BitBtn5Click() {
    Cylinder->Show(CurrentSystem());
    SetShownCaption();
}

void TAsphericalDataGrid::BitBtn6Click() {
    Cylinder->Apply(CurrentSystem());
    BitBtn5Click();
    RefreshAll();
}

void TAsphericalDataGrid::BitBtn7Click() {
    Fresnel->Show(CurrentSystem());
    SetShownCaption();
}

void TAsphericalDataGrid::BitBtn8Click() {
    Fresnel->Apply(CurrentSystem());
    BitBtn7Click();
    RefreshAll();
}

void TAsphericalDataGrid::BitBtn9Click() {
    BitBtn2Click();
    ParAxialFullTrace();
    Aspheric->MarkTraced();
}

void TAsphericalDataGrid::BitBtn10Click() {
    ParAxialFullTrace();
    Cylinder->MarkTraced();
}

void TAsphericalDataGrid::RefreshFromModel() {
    BitBtn1Click();
    BitBtn3Click();
    BitBtn5Click();
    BitBtn7Click();
}

}  // namespace velm
