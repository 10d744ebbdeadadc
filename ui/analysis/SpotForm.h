#pragma once
#include <memory>

#include "analysis/SpotDiagram.h"
#include "widgets/Form.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace velm {

class PaintBox;
class SpinButton;
class SpinEdit;

// "SpotDiagram": square ray grids for nine field positions and every line, plotted on the
// image plane ("分解表示" one plot per line, "合成表示" nine fields, "有限物点" a finite
// object point), and the geometric MTF that TMTFform shows.
class TSpotForm : public TForm {
    Q_OBJECT
public:
    explicit TSpotForm(QWidget* parent = nullptr);

    // Ray tables and results, allocated once with the window.
    std::unique_ptr<TSpotData> Data = std::make_unique<TSpotData>();
    int AngleTenths = 0;  // fraction of SpotAngle in tenths, 0..9
    Real SpotScale = 0.02L;
    Real FiniteScale = 0.02L;
    Real FiniteDefocus = 0;
    Real ObjectPointX = 0, ObjectPointY = 0, ObjectPointZ = 0;

    QTabWidget* PageControl1;
    QComboBox* SpotComboBox;
    QProgressBar* ProgressBar1;
    QLineEdit* Edit7;  // elapsed time
    // "分解表示"
    PaintBox* LineImages[10];  // ndImage, nCImage, ... by line index
    QComboBox* AngleComboBox;
    QLineEdit* AngleEdit;
    QPushButton* DrawButton;
    QPushButton* SpotButton;
    SpinEdit* InputAngleSE2;
    SpinButton* SpinButton2;
    QLineEdit* Edit14;
    QScrollBar* DefocusScrollBar2;
    QScrollBar* ScaleScrollBar2;
    QLineEdit* ScaleEdit2;
    // "合成表示"
    PaintBox* FieldImages[9];  // Image1 .. Image9 by field
    QPushButton* SpotButton2;
    SpinEdit* InputAngleSE;
    SpinButton* SpinButton1;
    QLineEdit* Edit13;
    QScrollBar* DefocusScrollBar;
    QLineEdit* DefocusEdit;
    QScrollBar* ScaleScrollBar;
    QLineEdit* ScaleEdit;
    QPushButton* ScaleButton;  // "スケール変更"
    QLineEdit* Edit15;         // ImageDistance
    QPushButton* FocusButton;  // "焦点位置変更"
    QLineEdit* Edit1;          // image height of field 2
    QLineEdit* Edit2;          // image height of field 3
    QLineEdit* Edit8;          // angle of field 2 (A/2)
    QLineEdit* Edit9;          // angle of field 3 (A)
    QPushButton* MTFButton;    // "ＭＴＦ表示"
    QPushButton* OptButton;    // "最適化"
    // "有限物点"
    PaintBox* Image10;
    QLineEdit* Edit3;  // object distance
    QLineEdit* Edit4;  // ObjectPointX
    QLineEdit* Edit5;  // ObjectPointY
    QLineEdit* Edit6;  // ObjectPointZ
    QPushButton* Button1;
    QPushButton* Button2;  // hidden: ObjectPointX
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* SpotButton3;
    QScrollBar* DefocusScrollBar3;
    QLineEdit* DefocusEdit3;
    QScrollBar* ScaleScrollBar3;
    QLineEdit* ScaleEdit3;
    QLineEdit* Edit10;  // image point X
    QLineEdit* Edit11;  // image point Y
    QLineEdit* Edit12;  // image point Z

    Real SpotAngle() const { return Data->SpotAngle; }
    int GridSide() const { return Data->GridSide; }

    void FormCreate();
    // The current system changed: a visible window computes what it shows (nine fields or
    // the finite object) again for it; a hidden one, and one whose object no longer suits
    // the computation, empties its plots, so that no plot shows another system. No box.
    void FollowSystem();
    // Combined computation with drawing and timing (both buttons).
    void SpotButton2Click();
    void SpotButtonClick();
    void SpotButton3Click();
    void DrawButtonClick();
    // The nine-field computation, projection and MTF without drawing; false (after the
    // message) for a finite object.
    bool ComputeSpots();
    void SpotComboBoxChange();
    void AngleComboBoxChange();
    void InputAngleSEChange();
    void InputAngleSE2Change();
    void AngleUpClick();
    void AngleDownClick();
    void DefocusScrollBarChange();
    void DefocusScrollBar2Change();
    void DefocusScrollBar3Change();
    void ScaleScrollBarChange();
    void ScaleScrollBar2Change();
    void ScaleScrollBar3Change();
    void ScaleEdit2Enter();
    void ScaleButtonClick();
    void FocusButtonClick();
    void MTFButtonClick();
    void OptButtonClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    // Image-plane coordinates of table (b): field 1..9, line 0..9, ray 1..1089.
    Real SpotY(int field, int line, int ray) const { return Data->SpotY(field, line, ray); }
    Real SpotZ(int field, int line, int ray) const { return Data->SpotZ(field, line, ray); }
    Real MeridionalMTF10(int n) const { return Data->MeridionalMTF10(n); }
    Real SagittalMTF10(int n) const { return Data->SagittalMTF10(n); }
    Real MeridionalMTF30(int n) const { return Data->MeridionalMTF30(n); }
    Real SagittalMTF30(int n) const { return Data->SagittalMTF30(n); }

    // Written by other windows: the image plane distance (the paraxial window after its
    // trace) and the object distance (the editors).
    void ShowImageDistance(Real imageDistance);
    void ShowObjectDistance(Real objectDistance);

    void DrawCombined();
    void DrawSeparated();
    void DrawFinite();
    // The field the separated plots show (1, 2 or 3).
    int SeparatedField() const;

private:
    // What the plots show: nothing, the nine fields, or the finite object point.
    enum class ShownSpots { None, NineFields, FiniteObject };
    ShownSpots shown_ = ShownSpots::None;
    // Empty gray plots and readouts: the results of no system.
    void ClearPlots();
    void ShowCurrentSpots();
    void SetAngleFromSpinEdit(SpinEdit* from);
    void ShowAngle();
    void SetBarQuietly(QScrollBar* bar, int value);
    void PassObjectPoint();
    bool settingBars_ = false;
};

// Plot of one field: gray, black frame, silver cross, a dot per passed ray relative to
// the reference point. With `orColours` a dot on a pixel already drawn takes the bitwise
// OR of the two colours.
void DrawSpotPlot(PaintBox* box, const TSpotData& d, int field, int firstLine, int lastLine, Real scale,
                  bool orColours);

}  // namespace velm
