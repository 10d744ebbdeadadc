#pragma once
#include "analysis/CurveComputation.h"
#include "widgets/Form.h"

class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace velm {

class Canvas;
class PaintBox;
class SpinButton;
class SpinEdit;

// "縦収差曲線": spherical aberration with the sine condition, astigmatic field curves,
// distortion and lateral colour, 40 samples each, drawn on four tabs.
class TCurveForm : public TForm {
    Q_OBJECT
public:
    explicit TCurveForm(QWidget* parent = nullptr);

    TCurveTables Tables;
    Real MaxAngle = 0;       // largest field angle of the field samples, degrees
    int AngleTenths = 0;     // AngleFraction in tenths, 0..9
    Real AngleFraction() const { return AngleTenths / Real(10); }
    Real SAScale = 0.1L, ASScale = 0.1L, DISScale = 0.1L, MAGScale = 0.1L;

    QTabWidget* PageControl1;
    PaintBox* SAPaintBox;
    PaintBox* ASPaintBox;
    PaintBox* DISPaintBox;
    PaintBox* MAGPaintBox;
    QScrollBar* SAScrollBar;
    QScrollBar* ASScrollBar;
    QScrollBar* DISScrollBar;
    QScrollBar* MAGScrollBar;
    QLineEdit* SAEdit;  // scale of each tab
    QLineEdit* ASEdit;
    QLineEdit* DISEdit;
    QLineEdit* MAGEdit;
    QPushButton* SACurveButton;
    QPushButton* ASButton;
    QPushButton* DISButton;
    QPushButton* MAGButton;
    SpinEdit* ASSpinEdit;
    SpinEdit* DISSpinEdit;  // hidden
    SpinEdit* MAGSpinEdit;  // hidden
    SpinButton* SpinButton1;
    QLineEdit* Edit9;  // AngleFraction
    // Mouse readouts "X =" and "Y =" of each tab.
    QLineEdit* SAXEdit;
    QLineEdit* SAYEdit;
    QLineEdit* ASXEdit;
    QLineEdit* ASYEdit;
    QLineEdit* DISXEdit;
    QLineEdit* DISYEdit;
    QLineEdit* MAGXEdit;
    QLineEdit* MAGYEdit;

    void FormCreate();
    void SACurveButtonClick();
    void ASButtonClick();
    void DISButtonClick();
    void MAGButtonClick();
    void SAScrollBarChange();
    void ASScrollBarChange();
    void DISScrollBarChange();
    void MAGScrollBarChange();
    void ASSpinEditChange();
    void DISSpinEditChange();
    void MAGSpinEditChange();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void SAPaintBoxMouseDown(int x, int y);
    void ASPaintBoxMouseDown(int x, int y);
    void DISPaintBoxMouseDown(int x, int y);
    void MAGPaintBoxMouseDown(int x, int y);

    // The drawings of the four tabs on a canvas of W x H pixels.
    void DrawSphericalAberration(Canvas& c, int w, int h) const;
    void DrawAstigmatism(Canvas& c, int w, int h) const;
    void DrawDistortion(Canvas& c, int w, int h) const;
    void DrawLateralColour(Canvas& c, int w, int h) const;

private:
    void ShowAngleFraction();
    void CopyAngleToSpinEdits(SpinEdit* from);
    bool copyingAngle_ = false;
};

// Pixel of curve sample j (1..40) and of value v at `scale` on a W x H curve plot.
int CurveSampleY(int h, int j);
int CurveValueX(int w, Real v, Real scale);

}  // namespace velm
