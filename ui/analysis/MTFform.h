#pragma once
#include "platform/Real.h"
#include "widgets/Form.h"

class QLineEdit;
class QPushButton;

namespace velm {

class Canvas;
class PaintBox;

// "MTF": the geometric MTF at 10 and 30 cycles per length unit against the field angle,
// sagittal and meridional, as the spot window computed it.
class TMTFform : public TForm {
    Q_OBJECT
public:
    explicit TMTFform(QWidget* parent = nullptr);

    // Copies of the spot window's series, samples 1..9.
    Real MeridionalMTF10[10] = {}, SagittalMTF10[10] = {};
    Real MeridionalMTF30[10] = {}, SagittalMTF30[10] = {};

    PaintBox* PaintBox1;
    QLineEdit* Edit1;  // image height of field 2
    QLineEdit* Edit2;  // image height of field 3
    QPushButton* Button1;  // "表示"

    void FormCreate();
    // "表示": read the spot window's series and heights again and redraw.
    void Button1Click();
    void Draw(Canvas& c, int w, int h) const;
};

}  // namespace velm
