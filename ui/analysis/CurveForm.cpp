#include "analysis/CurveForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/LineColours.h"
#include "analysis/MouseDown.h"
#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "platform/Sjis.h"
#include "widgets/Canvas.h"
#include "widgets/Colors.h"
#include "widgets/Controls.h"
#include "widgets/Cursor.h"
#include "widgets/Dialogs.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"
#include "widgets/Text.h"

namespace velm {

int CurveSampleY(int h, int j) { return (h - 15) - TruncToInt32(Real(h - 15) / 39 * (j - 1)); }

int CurveValueX(int w, Real v, Real scale) {
    // v / (scale / (W/4)), written so that v = scale lands exactly on the quarter tick.
    return w / 2 + TruncToInt32(v * (Real(w) / 4) / scale);
}

namespace {

PaintBox* NewPaintBox(const char* name, QWidget* parent) {
    PaintBox* box = MakePaintBox(parent, name, clr::Gray);
    box->setMinimumSize(320, 280);
    return box;
}

// Gray plot, silver base line 15 pixels above the bottom, ticks at the quarters.
void DrawCurveFrame(Canvas& c, int w, int h) {
    c.SetPenStyle(Qt::SolidLine);
    c.SetPenColor(clr::Gray);
    c.SetBrushColor(clr::Gray);
    c.Rectangle(0, 0, w, h);
    c.SetPenColor(clr::Silver);
    c.MoveTo(0, h - 15);
    c.LineTo(w, h - 15);
    for (int x : {w / 4, w / 2, 3 * w / 4}) {
        c.MoveTo(x, h - 15);
        c.LineTo(x, h);
    }
    c.MoveTo(w / 2, 0);
    c.LineTo(w / 2, 20);
}

// Polyline from sample 1 up to the last sample before the first missing one.
void DrawCurve(Canvas& c, const TAberrationCurve& curve, int w, int h, Real scale, uint32_t colour,
               Qt::PenStyle style) {
    const int n = LeadingValidSamples(curve);
    if (n == 0) return;
    c.SetPenColor(colour);
    c.SetPenStyle(style);
    c.MoveTo(CurveValueX(w, curve[1], scale), CurveSampleY(h, 1));
    for (int j = 2; j <= n; ++j) c.LineTo(CurveValueX(w, curve[j], scale), CurveSampleY(h, j));
}

// Paint handler of a curve plot: the drawing method on the box's own size.
void PaintWith(PaintBox* box, const TCurveForm* form, void (TCurveForm::*draw)(Canvas&, int, int) const) {
    box->OnPaint = [box, form, draw](QPainter& painter) {
        Canvas canvas(painter);
        (form->*draw)(canvas, box->width(), box->height());
    };
}

}  // namespace

TCurveForm::TCurveForm(QWidget* parent) : TForm(parent) {
    setObjectName("CurveForm");
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1);

    // One tab: a row of controls, the plot, and the mouse readout.
    auto addTab = [this](const char* title, PaintBox*& box, const char* boxName, QLineEdit*& xEdit,
                         const char* xName, QLineEdit*& yEdit, const char* yName) {
        auto* page = new QWidget(PageControl1);
        auto* v = new QVBoxLayout(page);
        auto* controls = new QHBoxLayout;
        v->addLayout(controls);
        box = NewPaintBox(boxName, page);
        v->addWidget(box, 1);
        auto* readout = new QHBoxLayout;
        readout->addWidget(MakeLabel(page, nullptr, "X ="));
        xEdit = MakeEdit(page, xName, true, 120);
        readout->addWidget(xEdit);
        readout->addWidget(MakeLabel(page, nullptr, "Y ="));
        yEdit = MakeEdit(page, yName, true, 120);
        readout->addWidget(yEdit);
        readout->addStretch(1);
        v->addLayout(readout);
        PageControl1->addTab(page, QString::fromUtf8(title));
        return std::pair{page, controls};
    };

    {
        auto [page, row] = addTab("球面収差", SAPaintBox, "SAPaintBox", SAXEdit, "SAXEdit", SAYEdit, "SAYEdit");
        SACurveButton = MakeButton(page, "SACurveButton", "計算");
        SAScrollBar = MakeScrollBar(page, "SAScrollBar", Qt::Horizontal, 1, 1000, 10, 10);
        SAEdit = MakeEdit(page, "SAEdit", true, 120);
        row->addWidget(SACurveButton);
        row->addWidget(MakeLabel(page, nullptr, "スケール"));
        row->addWidget(SAScrollBar);
        row->addWidget(SAEdit);
        row->addStretch(1);
    }
    {
        auto [page, row] = addTab("非点収差", ASPaintBox, "ASPaintBox", ASXEdit, "ASXEdit", ASYEdit, "ASYEdit");
        ASButton = MakeButton(page, "ASButton", "計算");
        ASSpinEdit = MakeSpinEdit(page, "ASSpinEdit", 0, 89, 0);
        SpinButton1 = MakeSpinButton(page, "SpinButton1");
        Edit9 = MakeEdit(page, "Edit9", true, 120);
        Edit9->setMaximumWidth(40);
        ASScrollBar = MakeScrollBar(page, "ASScrollBar", Qt::Horizontal, 1, 1000, 10, 10);
        ASEdit = MakeEdit(page, "ASEdit", true, 120);
        row->addWidget(ASButton);
        row->addWidget(MakeLabel(page, nullptr, "入射角"));
        row->addWidget(ASSpinEdit);
        row->addWidget(SpinButton1);
        row->addWidget(Edit9);
        row->addWidget(MakeLabel(page, nullptr, "度"));
        row->addWidget(ASScrollBar);
        row->addWidget(ASEdit);
        row->addStretch(1);
    }
    {
        auto [page, row] = addTab("歪曲", DISPaintBox, "DISPaintBox", DISXEdit, "DISXEdit", DISYEdit, "DISYEdit");
        DISButton = MakeButton(page, "DISButton", "計算");
        DISSpinEdit = MakeSpinEdit(page, "DISSpinEdit", 0, 89, 0);
        DISSpinEdit->hide();
        DISScrollBar = MakeScrollBar(page, "DISScrollBar", Qt::Horizontal, 1, 10000, 10, 10);
        DISEdit = MakeEdit(page, "DISEdit", true, 120);
        row->addWidget(DISButton);
        row->addWidget(DISScrollBar);
        row->addWidget(DISEdit);
        row->addWidget(MakeLabel(page, nullptr, "%"));
        row->addStretch(1);
    }
    {
        auto [page, row] = addTab("倍率色収差", MAGPaintBox, "MAGPaintBox", MAGXEdit, "MAGXEdit", MAGYEdit, "MAGYEdit");
        MAGButton = MakeButton(page, "MAGButton", "計算");
        MAGSpinEdit = MakeSpinEdit(page, "MAGSpinEdit", 0, 89, 0);
        MAGSpinEdit->hide();
        MAGScrollBar = MakeScrollBar(page, "MAGScrollBar", Qt::Horizontal, 1, 1000, 10, 10);
        MAGEdit = MakeEdit(page, "MAGEdit", true, 120);
        row->addWidget(MAGButton);
        row->addWidget(MAGScrollBar);
        row->addWidget(MAGEdit);
        row->addStretch(1);
    }

    OnClick(SACurveButton, [this] { SACurveButtonClick(); });
    OnClick(ASButton, [this] { ASButtonClick(); });
    OnClick(DISButton, [this] { DISButtonClick(); });
    OnClick(MAGButton, [this] { MAGButtonClick(); });
    OnScrollBarChange(SAScrollBar, [this] { SAScrollBarChange(); });
    OnScrollBarChange(ASScrollBar, [this] { ASScrollBarChange(); });
    OnScrollBarChange(DISScrollBar, [this] { DISScrollBarChange(); });
    OnScrollBarChange(MAGScrollBar, [this] { MAGScrollBarChange(); });
    ASSpinEdit->OnChange = [this] { ASSpinEditChange(); };
    DISSpinEdit->OnChange = [this] { DISSpinEditChange(); };
    MAGSpinEdit->OnChange = [this] { MAGSpinEditChange(); };
    SpinButton1->OnUpClick = [this] { SpinButton1UpClick(); };
    SpinButton1->OnDownClick = [this] { SpinButton1DownClick(); };
    PaintWith(SAPaintBox, this, &TCurveForm::DrawSphericalAberration);
    PaintWith(ASPaintBox, this, &TCurveForm::DrawAstigmatism);
    PaintWith(DISPaintBox, this, &TCurveForm::DrawDistortion);
    PaintWith(MAGPaintBox, this, &TCurveForm::DrawLateralColour);
    OnMouseDown(SAPaintBox, [this](int x, int y) { SAPaintBoxMouseDown(x, y); });
    OnMouseDown(ASPaintBox, [this](int x, int y) { ASPaintBoxMouseDown(x, y); });
    OnMouseDown(DISPaintBox, [this](int x, int y) { DISPaintBoxMouseDown(x, y); });
    OnMouseDown(MAGPaintBox, [this](int x, int y) { MAGPaintBoxMouseDown(x, y); });
    resize(760, 560);
}

void TCurveForm::FormCreate() {
    Tables.Clear();
    SetCaption("縦収差曲線/" + SjisToUtf8(CurrentSystem().SystemName));
    SAScrollBarChange();
    ASScrollBarChange();
    DISScrollBarChange();
    MAGScrollBarChange();
    ShowAngleFraction();
    MaxAngle = ASSpinEdit->Value() + AngleFraction();
}

void TCurveForm::SACurveButtonClick() {
    {
        HourglassCursor wait;
        ComputeSphericalAberrationTab(CurrentSystem(), Tables);
    }
    SAPaintBox->update();
}

void TCurveForm::ASButtonClick() {
    {
        HourglassCursor wait;
        ComputeAstigmatismTab(CurrentSystem(), Tables, MaxAngle);
    }
    ASPaintBox->update();
}

void TCurveForm::DISButtonClick() {
    {
        HourglassCursor wait;
        ComputeDistortionTab(CurrentSystem(), Tables, MaxAngle);
    }
    DISPaintBox->update();
}

void TCurveForm::MAGButtonClick() {
    {
        HourglassCursor wait;
        ComputeLateralColourTab(CurrentSystem(), Tables, MaxAngle);
    }
    MAGPaintBox->update();
}

void TCurveForm::SAScrollBarChange() {
    SAScale = SAScrollBar->value() / Real(100);
    SAEdit->setText(ToQ(FloatToStr(SAScale)));
    SAPaintBox->update();
}

void TCurveForm::ASScrollBarChange() {
    ASScale = ASScrollBar->value() / Real(100);
    ASEdit->setText(ToQ(FloatToStr(ASScale)));
    ASPaintBox->update();
}

void TCurveForm::DISScrollBarChange() {
    DISScale = DISScrollBar->value() / Real(100);
    DISEdit->setText(ToQ(FloatToStr(DISScale)));
    DISPaintBox->update();
}

void TCurveForm::MAGScrollBarChange() {
    MAGScale = MAGScrollBar->value() / Real(100);
    MAGEdit->setText(ToQ(FloatToStr(MAGScale)));
    MAGPaintBox->update();
}

void TCurveForm::ASSpinEditChange() { MaxAngle = ASSpinEdit->Value() + AngleFraction(); }

void TCurveForm::CopyAngleToSpinEdits(SpinEdit* from) {
    if (copyingAngle_) return;
    copyingAngle_ = true;
    try {
        MaxAngle = from->Value();
        for (SpinEdit* other : {ASSpinEdit, DISSpinEdit, MAGSpinEdit})
            if (other != from && other->Value() != from->Value()) other->SetValue(from->Value());
    } catch (...) {
        copyingAngle_ = false;
        throw;
    }
    copyingAngle_ = false;
    MaxAngle = from->Value();
}

void TCurveForm::DISSpinEditChange() { CopyAngleToSpinEdits(DISSpinEdit); }
void TCurveForm::MAGSpinEditChange() { CopyAngleToSpinEdits(MAGSpinEdit); }

void TCurveForm::ShowAngleFraction() { Edit9->setText(ToQ(FloatToStr(AngleFraction()))); }

void TCurveForm::SpinButton1UpClick() {
    if (AngleTenths < 9) ++AngleTenths;
    ShowAngleFraction();
    MaxAngle = ASSpinEdit->Value() + AngleFraction();
}

void TCurveForm::SpinButton1DownClick() {
    if (AngleTenths > 0) --AngleTenths;
    ShowAngleFraction();
    MaxAngle = ASSpinEdit->Value() + AngleFraction();
}

void TCurveForm::SAPaintBoxMouseDown(int x, int y) {
    const int w = SAPaintBox->width(), h = SAPaintBox->height();
    SAXEdit->setText(ToQ(FloatToStr((x - w / 2) * SAScale / (Real(w) / 4))));
    SAYEdit->setText(ToQ(FloatToStr((h - 15 - y) * (CurrentSystem().BeamDiameter / 2) / (h - 15))));
}

namespace {
void FieldReadout(PaintBox* box, QLineEdit* xEdit, QLineEdit* yEdit, int x, int y, Real scale, Real maxAngle) {
    const int w = box->width(), h = box->height();
    xEdit->setText(ToQ(FloatToStr((x - w / 2) * scale / (Real(w) / 4))));
    yEdit->setText(ToQ(FloatToStr((h - 15 - y) * maxAngle / (h - 15))));
}
}  // namespace

void TCurveForm::ASPaintBoxMouseDown(int x, int y) { FieldReadout(ASPaintBox, ASXEdit, ASYEdit, x, y, ASScale, MaxAngle); }
void TCurveForm::DISPaintBoxMouseDown(int x, int y) {
    FieldReadout(DISPaintBox, DISXEdit, DISYEdit, x, y, DISScale, MaxAngle);
}
void TCurveForm::MAGPaintBoxMouseDown(int x, int y) {
    FieldReadout(MAGPaintBox, MAGXEdit, MAGYEdit, x, y, MAGScale, MaxAngle);
}

void TCurveForm::DrawSphericalAberration(Canvas& c, int w, int h) const {
    DrawCurveFrame(c, w, h);
    for (int i = 0; i <= CurrentSystem().LastLine; ++i)
        DrawCurve(c, Tables.SACurve[i], w, h, SAScale, CurvePenColours[i], Qt::SolidLine);
    DrawCurve(c, Tables.SineCondition, w, h, SAScale, clr::White, Qt::DotLine);
}

void TCurveForm::DrawAstigmatism(Canvas& c, int w, int h) const {
    DrawCurveFrame(c, w, h);
    DrawCurve(c, Tables.TanCurve, w, h, ASScale, clr::Yellow, Qt::DotLine);
    DrawCurve(c, Tables.SagCurve, w, h, ASScale, clr::White, Qt::SolidLine);
}

void TCurveForm::DrawDistortion(Canvas& c, int w, int h) const {
    DrawCurveFrame(c, w, h);
    DrawCurve(c, Tables.DistCurve, w, h, DISScale, clr::White, Qt::SolidLine);
}

void TCurveForm::DrawLateralColour(Canvas& c, int w, int h) const {
    DrawCurveFrame(c, w, h);
    for (int i = 0; i <= CurrentSystem().LastLine; ++i)
        DrawCurve(c, Tables.LatColour[i], w, h, MAGScale, CurvePenColours[i], Qt::SolidLine);
}

}  // namespace velm
