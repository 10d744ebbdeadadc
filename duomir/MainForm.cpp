/*
 * Qt window for the two calculations. Ten line edits feed ComputeConics, whose report fills Memo2
 * and whose two conic results are written into Edit3 and Edit4. Those two, with the two radii,
 * feed ComputeSeries, whose report fills Memo1. Each edit has a buddy label named "Label" plus its
 * object name, which the constructor finds by name when building the grid. Errors from either
 * button go to ShowError.
 */
#include "MainForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

#include "NumberText.h"
#include "RitcheyChretien.h"

// Empty by default; once set, error messages go to it instead of a modal message box.
std::function<void(const QString&)> TForm1::ErrorMessageHook;

namespace {

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName("Form1");
    setWindowTitle("リッチークレチアン円錐係数計算と多項式の係数への換算");

    Edit1 = AddEdit("Edit1", "主鏡曲率半径", "-1500");
    Edit2 = AddEdit("Edit2", "副鏡曲率半径", "-784");
    Edit10 = AddEdit("Edit10", "面間隔", "-505");
    Edit11 = AddEdit("Edit11", "焦点距離", "2000.0");
    Edit12 = AddEdit("Edit12", "BFL", "653.3333");
    Edit7 = AddEdit("Edit7", "第１面の像高", "1");
    Edit8 = AddEdit("Edit8", "第２面の像高", "0.32667");
    Edit9 = AddEdit("Edit9", "第３面の像高", "0.074167");
    Edit5 = AddEdit("Edit5", "傾角2", "0.0013333");
    Edit6 = AddEdit("Edit6", "傾角3", "0.0005");
    Edit3 = AddEdit("Edit3", "主鏡円錐係数", "-0.13644");
    Edit4 = AddEdit("Edit4", "副鏡円錐係数", "-5.55089");

    // Both buttons share one caption; Button1 runs the conic calculation and BitBtn1 the
    // conversion.
    Button1 = new QPushButton("計算", this);
    Button1->setObjectName("Button1");
    BitBtn1 = new QPushButton("計算", this);
    BitBtn1->setObjectName("BitBtn1");
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    Memo1 = MakeMemo(this, "Memo1");
    Memo1->setPlainText("Memo1");
    Memo2 = MakeMemo(this, "Memo2");
    Memo2->setPlainText("Memo2");
    Memo3 = MakeMemo(this, "Memo3");
    Memo3->setReadOnly(true);
    Memo3->setPlainText(
        "基本的な光学系要素を決定し、velm\n"
        "で近軸計算を行います。\n"
        "\n"
        "光学系要素と近軸値をvelmから書き\n"
        "写し計算ボタンを押せば、リッチーク\n"
        "レチアン鏡の非球面係数が計算され\n"
        "ます。");

    // Left: the conic inputs and their button; middle: the conic report;
    // right: the conversion inputs, its button and report; instructions below.
    auto* grid = new QGridLayout(this);
    // The array order sets grid rows 0 to 9. Labels are looked up by the name AddEdit gave them,
    // so an edit renamed without its label leaves findChild returning null.
    const QLineEdit* conicEdits[] = {Edit1, Edit2, Edit10, Edit11, Edit12,
                                     Edit7, Edit8, Edit9,  Edit5,  Edit6};
    int row = 0;
    for (const QLineEdit* edit : conicEdits) {
        grid->addWidget(findChild<QLabel*>(QString("Label") + edit->objectName()), row, 0);
        // The array holds const pointers, so the cast restores the mutable pointer that addWidget
        // takes.
        grid->addWidget(const_cast<QLineEdit*>(edit), row, 1);
        ++row;
    }
    grid->addWidget(Button1, row, 1);
    // After the loop row is 10, so Button1 sits in row 10 and Memo2 spans rows 0 to 10 in column
    // 2.
    grid->addWidget(Memo2, 0, 2, row + 1, 1);
    grid->addWidget(findChild<QLabel*>("LabelEdit3"), 0, 3);
    grid->addWidget(Edit3, 0, 4);
    grid->addWidget(findChild<QLabel*>("LabelEdit4"), 1, 3);
    grid->addWidget(Edit4, 1, 4);
    grid->addWidget(BitBtn1, 2, 4);
    // Memo1 starts at row 3 and spans row - 2 = 8 rows, ending with Button1's row 10, across
    // columns 3 and 4.
    grid->addWidget(Memo1, 3, 3, row - 2, 2);
    grid->addWidget(Memo3, row + 1, 0, 1, 5);
    // The instructions box is fixed at eight line heights, in row 11 across all five columns.
    Memo3->setFixedHeight(Memo3->fontMetrics().lineSpacing() * 8);
    resize(820, 460);
}

// Edit and label are both parented to the form, which deletes them; the label is placed in the
// grid later by the constructor.
QLineEdit* TForm1::AddEdit(const char* name, const QString& caption, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(name);
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString("Label") + name);
    label->setBuddy(edit);
    return edit;
}

void TForm1::Button1Click() {
    try {
        const duomir::ConicInputTexts texts{Text(Edit1), Text(Edit2), Text(Edit10), Text(Edit11),
                                            Text(Edit12), Text(Edit7), Text(Edit8), Text(Edit9),
                                            Text(Edit5), Text(Edit6)};
        // Any std::exception, including the CalcError family, is caught below, before any widget
        // has changed.
        const duomir::ConicResults results = duomir::ComputeConics(texts);
        const QString report = QString::fromStdString(duomir::ConicReport(results));
        const QString k1 = QString::fromStdString(duomir::FormatG(results.saijoK1));
        const QString k2 = QString::fromStdString(duomir::FormatG(results.saijoK2));
        // Nothing is written until every value is known.
        SetMemoText(Memo2, report);
        Edit3->setText(k1);
        Edit4->setText(k2);
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
}

void TForm1::BitBtn1Click() {
    try {
        const duomir::SeriesResults results =
            duomir::ComputeSeries({Text(Edit1), Text(Edit2), Text(Edit3), Text(Edit4)});
        SetMemoText(Memo1, QString::fromStdString(duomir::SeriesReport(results)));
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
}

// Converts line ends to CRLF, the reverse of SetMemoText's conversion.
QString TForm1::MemoText(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    text.replace("\n", "\r\n");
    return text;
}

void TForm1::SetMemoText(QPlainTextEdit* memo, const QString& text) {
    QString lines = text;
    lines.replace("\r\n", "\n");
    memo->setPlainText(lines);
}

// When a hook is set, no message box is shown.
void TForm1::ShowError(const QString& message) {
    if (ErrorMessageHook) {
        ErrorMessageHook(message);
        return;
    }
    QMessageBox::critical(this, "Duomir", message);
}
