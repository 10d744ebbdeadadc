#pragma once
#include <cstdint>

#include "analysis/Picture.h"
#include "analysis/WireFrameLayout.h"
#include "model/Vec3.h"
#include "platform/Real.h"
#include "widgets/Form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace velm {

class PaintBox;
class SpinButton;
class SpinEdit;

// The wire-frame view ("3DVew"): the outlines of every surface and of the image surface in
// perspective, turned by three angles, with the chief ray and limit rays on request. The
// picture is computed by the core (WireFrameLayout) and replayed on the paint box.
class TD3Vew : public TForm {
    Q_OBJECT
public:
    explicit TD3Vew(QWidget* parent = nullptr);

    // Controls (designer names).
    PaintBox* D3PaintBox;
    QScrollBar* ScrollBar7;  // horizontal position of the origin
    QLabel* Label1;          // "倍率"
    QLineEdit* Edit1;
    QScrollBar* ScrollBar3;
    QLabel* Label2;  // "Ｘ軸"
    QLineEdit* Edit2;
    QScrollBar* ScrollBar4;
    QLabel* Label3;  // "Ｙ軸"
    QLineEdit* Edit3;
    QScrollBar* ScrollBar5;
    QLabel* Label4;  // "Ｚ軸"
    QLineEdit* Edit4;
    QScrollBar* ScrollBar6;
    QLabel* Label7;  // "入射角"
    SpinEdit* SpinEdit1;
    QLineEdit* Edit7;
    SpinButton* SpinButton1;
    QPushButton* Button1;  // "子午光線"
    QPushButton* Button2;  // "球欠光線"
    QPushButton* BitBtn1;  // "再表示"
    QCheckBox* CheckBox1;  // "輪郭のみ"
    QPushButton* SavePictureButton;  // "画像保存"
    // Hidden.
    QLabel* Label5;  // "投影面"
    QLineEdit* Edit5;
    QScrollBar* ScrollBar2;
    QLabel* Label6;  // "原点"
    QLineEdit* Edit6;
    QScrollBar* ScrollBar1;
    QScrollBar* ScrollBar8;  // vertical position of the origin

    // Handlers.
    void FormCreate();
    void BitBtn1Click();  // redraw; errors end the command
    void D3PaintBoxPaint();
    // The current system changed: a visible view draws it again (raising no box).
    void FollowSystem();  // redraw; errors swallowed
    void ScrollBar1Change();
    void ScrollBar2Change();
    void ScrollBar3Change();
    void ScrollBar4Change();
    void ScrollBar5Change();
    void ScrollBar6Change();
    void ScrollBar7Change();
    void ScrollBar8Change();
    void CheckBox1Click();
    void SpinEdit1Change();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void Button1Click();  // "子午光線"
    void Button2Click();  // "球欠光線"
    void SavePictureButtonClick();

    // The editors and the spot diagram keep the object point with ObjectDistance.
    void SetObjectPointX(Real x) { ObjectPoint.x = x; }
    const Vec3& GetObjectPoint() const { return ObjectPoint; }

    const WireFrameViewport& Viewport() const { return view_; }
    Real GetIncidentAngle() const { return IncidentAngle; }
    Real GetAngleTenths() const { return AngleTenths; }
    const Picture& CurrentPicture() const { return picture_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Redraw();
    void ShowPicture(size_t firstStroke);
    void DrawRays(WireFrameRayKind kind);

    // ProjectionDistance, Magnification, ViewAngles, OriginDepth, the colours, CentreX and
    // CentreY live in the viewport the core draws with.
    WireFrameViewport view_;
    Real IncidentAngle = 0;
    Real AngleTenths = 0;
    Vec3 ObjectPoint;
    Picture picture_;
};

}  // namespace velm
