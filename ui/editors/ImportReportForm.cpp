#include "editors/ImportReportForm.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/ImportReport.h"
#include "widgets/Controls.h"
#include "widgets/Text.h"

namespace velm {

TImportReportForm::TImportReportForm(QWidget* owner) : TForm(owner) {
    setObjectName("ImportReportForm");
    SetCaption("インポート結果");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Button1 = MakeButton(this, "Button1", "閉じる");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(ButtonRow({Button1}));
    resize(760, 480);
    OnClick(Button1, [this] { Button1Click(); });
}

void TImportReportForm::ShowReport(const ImportReport& report, const std::string& systemName) {
    SetCaption("インポート結果/" + systemName);
    Memo1->setPlainText(ToQ(ImportReportText(report)));
    ShowForm();
}

void TImportReportForm::Button1Click() { hide(); }

}  // namespace velm
