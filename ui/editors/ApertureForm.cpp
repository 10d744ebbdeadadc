#include "editors/ApertureForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/RefreshChain.h"
#include "editors/pages/AperturePage.h"
#include "model/OptSystem.h"
#include "widgets/StringGrid.h"
#include "widgets/Text.h"

namespace velm {

TApertureForm::TApertureForm(QWidget* parent) : TForm(parent) {
    setObjectName("ApertureForm");
    SetCaption("開口形");
    Label1 = new QLabel(QString::fromUtf8("■判別　円形以外はTrueに"), this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(QString::fromUtf8("■形状　Rect Oval UpperOval"), this);
    Label2->setObjectName("Label2");
    StringGrid1 = new StringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    BitBtn1 = new QPushButton(QString::fromUtf8("表示"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QString::fromUtf8("確定"), this);
    BitBtn2->setObjectName("BitBtn2");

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
    StringGrid1->OnKeyPress = [this](char& key) { StringGrid1KeyPress(key); };
    StringGrid1->OnDblClick = [this] { StringGrid1DblClick(); };
    StringGrid1->OnSetEditText = [this](int, int, const QString&) { Page->MarkEdited(); };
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

void TApertureForm::StringGrid1KeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    BitBtn2Click();
}

void TApertureForm::StringGrid1DblClick() { Page->DoubleClick(); }

void TApertureForm::RefreshFromModel() { BitBtn1Click(); }

}  // namespace velm
