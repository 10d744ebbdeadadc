#pragma once
#include <cstdint>

#include "analysis/Picture.h"
#include "analysis/PlanLayout.h"
#include "model/Vec3.h"
#include "platform/Real.h"
#include "widgets/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace velm {

class PaintBox;
class SpinButton;
class SpinEdit;

// The plan view ("Plan"): the meridional section of the current system with the lens
// edges, the axis, the principal points and pupils, and on request fans of real rays.
// The picture is computed by the core (PlanLayout) and replayed on the paint box; the
// window never changes the optical system.
class TPlanForm : public TForm {
    Q_OBJECT
public:
    explicit TPlanForm(QWidget* parent = nullptr);

    // Controls (designer names).
    PaintBox* PlanPaintBox;
    QLabel* Label1;  // "表示始点："
    QLineEdit* Edit1;
    QScrollBar* ScrollBar1;
    QLabel* Label2;  // "倍率："
    QLineEdit* Edit2;
    QScrollBar* ScrollBar2;
    QLabel* Label3;  // "入射角："
    SpinEdit* SpinEdit1;
    QLineEdit* Edit5;
    SpinButton* SpinButton1;
    QPushButton* Button2;  // "光線表示"
    QLabel* Label4;        // "X ="
    QLineEdit* Edit3;
    QLabel* Label5;  // "Y ="
    QLineEdit* Edit4;
    QPushButton* Button3;  // "表示"
    QLabel* Label6;        // "光線数："
    SpinEdit* SpinEdit2;
    QLabel* Label7;  // legends
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QScrollBar* ScrollBar3;
    QPushButton* SavePictureButton;  // "画像保存"

    // Handlers.
    void FormCreate() { Initialize(); }
    void Initialize();
    void Button1Click();  // redraw; also run by the bending window's "光路図連動"
    void PlanPaintBoxPaint();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void ScrollBar3Change();
    void SpinEdit1Change();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void SpinEdit2Change();
    void Button2Click();  // "光線表示"; also run by "光路図連動"
    void PlanPaintBoxMouseDown(int x, int y);
    void SavePictureButtonClick();
    // The current system changed: a visible view draws it again (raising no box).
    void FollowSystem();

    // The editors and the spot diagram keep the object point with ObjectDistance.
    void SetObjectPointX(Real x) { ObjectPoint.x = x; }
    const Vec3& GetObjectPoint() const { return ObjectPoint; }

    int32_t GetDisplayStart() const { return DisplayStart; }
    int32_t GetCentreY() const { return CentreY; }
    Real GetMagnification() const { return Magnification; }
    Real GetIncidentAngle() const { return IncidentAngle; }
    Real GetAngleTenths() const { return AngleTenths; }
    int32_t GetRayCount() const { return RayCount; }
    const PlanSections& Sections() const { return sections_; }
    const Picture& CurrentPicture() const { return picture_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    PlanViewport Viewport() const;
    void ShowPicture(size_t firstStroke);

    PlanSections sections_;
    int32_t DisplayStart = 0;
    int32_t CentreY = 0;
    Real Magnification = 1;
    Real IncidentAngle = 0;
    Real AngleTenths = 0;
    int32_t RayCount = 1;
    Vec3 ObjectPoint;
    Picture picture_;
};

}  // namespace velm
