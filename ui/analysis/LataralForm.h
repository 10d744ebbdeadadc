#pragma once
#include <memory>

#include "analysis/LateralFans.h"
#include "widgets/Form.h"

class QLineEdit;
class QPushButton;
class QScrollBar;

namespace velm {

class Canvas;
class PaintBox;
class SpinButton;
class SpinEdit;

// "横収差曲線": meridional ray fans of every line and sagittal half-fans of line 0 on
// the image surface, one graph per field angle (PaintBox1 the axis, PaintBox5 the largest).
class TLataralForm : public TForm {
    Q_OBJECT
public:
    explicit TLataralForm(QWidget* parent = nullptr);

    std::unique_ptr<TLateralFans> Fans = std::make_unique<TLateralFans>();
    Real LateralAngle = 0;     // largest field angle, degrees (negative: rising rays)
    int FractionTenths = 0;    // LateralFraction in tenths, -9..0
    Real LateralFraction() const { return FractionTenths / Real(10); }
    Real Scale = 0.1L;         // aberration from a graph's centre line to its top edge

    PaintBox* PaintBox1;
    PaintBox* PaintBox2;
    PaintBox* PaintBox3;
    PaintBox* PaintBox4;
    PaintBox* PaintBox5;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    SpinEdit* LateralSpinEdit;
    SpinButton* SpinButton1;
    QLineEdit* DecimalEdit;
    QScrollBar* LateralScrollBar;
    QLineEdit* LateralEdit;
    QPushButton* LateralButton;
    QPushButton* LateralDrawButton;  // hidden

    PaintBox* Graph(int n) const;  // n = 1..5
    QLineEdit* AngleEdit(int n) const;

    void FormCreate();
    void LateralButtonClick();
    void LateralDrawButtonClick();
    void LateralScrollBarChange();
    void LateralSpinEditChange();
    void SpinButton1UpClick();
    void SpinButton1DownClick();

    // Graph of field angle n (1..5) on a canvas of W x H pixels.
    void DrawGraph(Canvas& c, int n, int w, int h) const;

private:
    void ShowFraction();
};

// Pixel of pupil coordinate p (pupil diameter d) and aberration v (at `scale`) on a W x H graph.
int FanPupilX(int w, Real p, Real d);
int FanValueY(int h, Real v, Real scale);

}  // namespace velm
