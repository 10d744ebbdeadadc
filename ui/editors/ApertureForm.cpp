#include "editors/ApertureForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/RefreshChain.h"
#include "editors/pages/AperturePage.h"
#include "model/OptSystem.h"
#include "widgets/Controls.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

TApertureForm::TApertureForm(QWidget* parent) : TForm(parent) {
    setObjectName("ApertureForm");
    SetCaption("開口形");
    Label1 = MakeLabel(this, "Label1", "■判別　円形以外はTrueに");
    Label2 = MakeLabel(this, "Label2", "■形状　Rect Oval UpperOval");
    StringGrid1 = MakeGrid(this, "StringGrid1");
    BitBtn1 = MakeButton(this, "BitBtn1", "表示");
    BitBtn2 = MakeButton(this, "BitBtn2", "確定");

    auto* top = new QHBoxLayout;
    auto* notes = new QVBoxLayout;
    notes->addWidget(Label1);
    notes->addWidget(Label2);
    top->addLayout(notes);
    top->addWidget(BitBtn1);
    top->addWidget(BitBtn2);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StringGrid1);
    resize(560, 480);

    Page = std::make_unique<AperturePage>(StringGrid1);
    Page->ApplyButtons = {BitBtn2};

    OnClick(BitBtn1, [this] { BitBtn1Click(); });
    OnClick(BitBtn2, [this] { BitBtn2Click(); });
    Page->ConnectGrids({[this] { BitBtn2Click(); }, {}, {}});
}

TApertureForm::~TApertureForm() = default;

void TApertureForm::BitBtn1Click() {
    Page->Show(CurrentSystem());
    SetCaption("開口形 /" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

void TApertureForm::BitBtn2Click() {
    Page->Apply(CurrentSystem());
    BitBtn1Click();
    RefreshAll();
}

void TApertureForm::RefreshFromModel() { BitBtn1Click(); }

}  // namespace velm
