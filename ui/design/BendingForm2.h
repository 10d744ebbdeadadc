#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "design/LongitudinalBending.h"
#include "platform/Real.h"
#include "widgets/Form.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollBar;

namespace velm {

class PaintBox;
class SpinButton;
class SpinEdit;
class TOptSystem;

// "ベンディング": bends one element, or scales one spacing, while the real-ray spherical
// aberration (every line, with the sine condition), the field curves and the distortion
// of the whole system are redrawn; confirms the change into the current system. Also
// holds the incidence angle the longitudinal change table uses.
class TBendingForm2 : public TForm {
    Q_OBJECT
public:
    explicit TBendingForm2(QWidget* parent = nullptr);
    ~TBendingForm2() override;

    QGroupBox* GroupBox1;    // "ベンディング"
    QLabel* Label1;          // "基準面"
    SpinEdit* SpinEdit1;
    QLineEdit* Edit1;        // base curvature
    QLabel* Label2;          // "対向面"
    SpinEdit* SpinEdit2;
    QLineEdit* Edit2;        // opposite curvature
    QLabel* Label3;          // "ベンディング率："
    QScrollBar* ScrollBar1;  // -1000..1000, 0.05 % per step
    QLineEdit* Edit3;        // bending rate
    QPushButton* Button1;    // "表示"
    QPushButton* Button2;    // "確定"
    QGroupBox* GroupBox2;    // "スペーシング"
    QLabel* Label4;          // "面間隔："
    SpinEdit* SpinEdit3;
    QLineEdit* Edit4;        // thickness
    QLabel* Label5;          // "スペーシング率："
    QScrollBar* ScrollBar2;  // -99..1000, 0.1 % per step
    QLineEdit* Edit5;        // spacing rate
    QPushButton* Button3;    // "表示"
    QPushButton* Button4;    // "確定"
    QCheckBox* CheckBox1;    // "光路図連動"
    QLabel* Label6;          // "入射角："
    SpinEdit* SpinEdit4;     // whole degrees
    QLineEdit* Edit6;        // tenths
    SpinButton* SpinButton1;
    PaintBox* PaintBox1;     // spherical aberration
    QScrollBar* ScrollBar3;
    QLineEdit* Edit7;
    PaintBox* PaintBox2;     // field curves
    QScrollBar* ScrollBar4;
    QLineEdit* Edit8;
    PaintBox* PaintBox3;     // distortion
    QScrollBar* ScrollBar5;
    QLineEdit* Edit9;
    QLabel* Label7;          // "焦点距離："
    QLineEdit* Edit10;
    QLabel* Label8;          // "BFL："
    QLineEdit* Edit11;
    QPushButton* Button5;    // "変化表"
    QPushButton* Button6;    // "スポットによる最適化"
    QPushButton* Button7;    // "縦収差変化表": the change table at this window's incidence angle

    // Window state.
    std::unique_ptr<TOptSystem> WorkSystem;
    int BaseSurface = 1;
    int OppositeSurface = 2;
    double BendRate = 0;
    Real NewBaseCurvature = 0;
    Real NewOppositeCurvature = 0;
    int SpacingMedium = 1;
    Real SpacingRate = 0;
    Real NewThickness = 0;
    Real FieldAngle = 0;
    Real FieldAngleTenths = 0;
    Real SAScale = 0.1L;
    Real FieldCurveScale = 0.1L;
    Real DistortionScale = 0.1L;
    int PlotMargin = 5;
    std::array<uint32_t, 10> LineColours{};  // BGR, by line index
    std::unique_ptr<LongitudinalCurves> Curves;

    void FormCreate();
    void FormShow() override;
    void SpinEdit1Change();  // base surface
    void SpinEdit2Change();  // opposite surface
    void ScrollBar1Change(); // bending rate
    void Button1Click();     // bend
    void Button2Click();     // confirm bending
    void SpinEdit3Change();  // spacing medium
    void ScrollBar2Change(); // spacing rate
    void Button3Click();     // scale spacing
    void Button4Click();     // confirm spacing
    void SpinEdit4Change();  // whole degrees
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void ScrollBar3Change();
    void ScrollBar4Change();
    void ScrollBar5Change();
    void Button5Click();  // correction window
    void Button6Click();  // spot optimisation window
    void Button7Click();  // longitudinal change table window

    void Bend();
    void ScaleSpacing();
    void DrawSAPlot();
    void DrawFieldCurvePlot();
    void DrawDistortionPlot();

private:
    void SetLineColours();
    void ShowReadouts();
    void SetBendPosition(int position);
    void SetSpacingPosition(int position);
    void UpdateFieldAngle();
    void PaintSA(QPainter& painter);
    void PaintFieldCurves(QPainter& painter);
    void PaintDistortion(QPainter& painter);
    int tenths_ = 0;  // FieldAngleTenths in tenths of a degree, 0..9
};

}  // namespace velm
