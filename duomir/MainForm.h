#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The calculator's only window: conic coefficients of a Ritchey-Chretien pair
// by three formulas, and the power-series coefficients of the two mirrors.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QLineEdit* Edit1;   // primary radius R1
    QLineEdit* Edit2;   // secondary radius R2
    QLineEdit* Edit10;  // spacing d
    QLineEdit* Edit11;  // focal length f
    QLineEdit* Edit12;  // back focal length
    QLineEdit* Edit7;   // height h1
    QLineEdit* Edit8;   // height h2
    QLineEdit* Edit9;   // height h3
    QLineEdit* Edit5;   // slope u2
    QLineEdit* Edit6;   // slope u3
    QLineEdit* Edit3;   // primary conic coefficient K1
    QLineEdit* Edit4;   // secondary conic coefficient K2
    QPushButton* Button1;
    QPushButton* BitBtn1;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QPlainTextEdit* Memo3;

    // Conic calculation: fills Memo2, then Edit3 and Edit4.
    void Button1Click();
    // Power-series conversion of Edit3/Edit4: fills Memo1.
    void BitBtn1Click();

    // A memo's text with CR LF line ends, and the reverse.
    static QString MemoText(const QPlainTextEdit* memo);
    static void SetMemoText(QPlainTextEdit* memo, const QString& text);

    // When set, error messages go here instead of a modal message box.
    static std::function<void(const QString&)> ErrorMessageHook;

private:
    QLineEdit* AddEdit(const char* name, const QString& caption, const QString& text);
    void ShowError(const QString& message);
    int labelCount_ = 0;
};
