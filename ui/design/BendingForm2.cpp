/*
 * Drives the bending window: a work copy of the current system is bent between a base and an
 * opposite surface, or has one spacing scaled, and the spherical aberration, field curve and
 * distortion plots are repainted from the curves each evaluation fills. Scroll-bar moves by the
 * user reach their handlers through RunCommand, while SetBendPosition and SetSpacingPosition move
 * a bar with its signals blocked and call the handler directly. Confirming copies the work copy
 * into the current system and returns the bar to zero, which re-evaluates from the confirmed
 * state. FormCreate must run before FormShow, since only it creates the work copy that FormShow
 * and the surface handlers dereference.
 */
#include "design/BendingForm2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/Registry.h"
#include "design/BendAbeForm.h"
#include "design/DesignLinks.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "trace/D3Ray.h"
#include "widgets/Canvas.h"
#include "widgets/Colors.h"
#include "widgets/Cursor.h"
#include "widgets/Controls.h"
#include "widgets/Dialogs.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"
#include "widgets/Text.h"

namespace velm {

namespace {

// The colours of this window are written as RGB values.
constexpr uint32_t Rgb(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// One colour per line index, written as 0xRRGGBB; Rgb swaps the outer bytes into the BGR order
// LineColours holds, so 0xFF0000 becomes 0x0000FF.
constexpr uint32_t kLineColoursRgb[10] = {0xFFFF00, 0xFF0000, 0x00FF40, 0x0000FF, 0x9AFF05,
                                          0x000080, 0x800080, 0xE11E6A, 0xB90000, 0x800000};

// Curvatures, thicknesses and first-order readouts all use this general format with a precision of
// 4.
std::string G4(Real v) { return FloatToStrF(v, FloatFormat::General, 4, 2); }

// The grey plot area with its silver base line and ticks.
void FramePlot(Canvas& c, int w, int h, int margin) {
    // Fills the whole box grey first, so each repaint starts from an empty plot.
    c.SetPenStyle(Qt::SolidLine);
    c.SetPenColor(Rgb(0x808080));
    c.SetBrushColor(Rgb(0x808080));
    c.Rectangle(0, 0, w, h);
    c.SetPenColor(Rgb(0xC0C0C0));
    // The base line sits margin pixels above the bottom; the ticks at a quarter, half and three
    // quarters of the width run from it down to the bottom edge.
    c.MoveTo(0, h - margin);
    c.LineTo(w, h - margin);
    for (int x : {w / 2, w / 4, (w / 4) * 3}) {
        c.MoveTo(x, h - margin);
        c.LineTo(x, h);
    }
    // A 20-pixel mark hangs from the top centre, above the central tick.
    c.MoveTo(w / 2, 0);
    c.LineTo(w / 2, 20);
}

void PlotCurve(Canvas& c, const TAberrationCurve& curve, int w, int h, int margin, Real scale, uint32_t colour,
               Qt::PenStyle style) {
    // CurvePlotPoints maps the curve to pixels from the box size, margin and scale; an empty
    // result draws nothing and leaves the pen as it was.
    const auto points = CurvePlotPoints(curve, w, h, margin, scale);
    if (points.empty()) return;
    c.SetPenColor(colour);
    c.SetPenStyle(style);
    c.MoveTo(points[0].x, points[0].y);
    for (size_t k = 1; k < points.size(); ++k) c.LineTo(points[k].x, points[k].y);
    // Restores the solid pen so a dotted curve does not carry into whatever is drawn next.
    c.SetPenStyle(Qt::SolidLine);
}

}  // namespace

// Curves is created here as well as in FormCreate, so paint events that arrive before FormCreate
// still find curves to read.
TBendingForm2::TBendingForm2(QWidget* parent) : TForm(parent), Curves(std::make_unique<LongitudinalCurves>()) {
    setObjectName("BendingForm2");
    SetCaption("ベンディング");
    resize(900, 560);

    GroupBox1 = new QGroupBox("ベンディング", this);
    GroupBox1->setObjectName("GroupBox1");
    Label1 = MakeLabel(GroupBox1, "Label1", "基準面");
    SpinEdit1 = MakeSpinEdit(GroupBox1, "SpinEdit1", 1, MaxSurfaces, 1);
    Edit1 = MakeEdit(GroupBox1, "Edit1", true, 110);
    Label2 = MakeLabel(GroupBox1, "Label2", "対向面");
    SpinEdit2 = MakeSpinEdit(GroupBox1, "SpinEdit2", 1, MaxSurfaces, 2);
    Edit2 = MakeEdit(GroupBox1, "Edit2", true, 110);
    Label3 = MakeLabel(GroupBox1, "Label3", "ベンディング率：");
    // The ends give a bending rate of ±50 %, since 1000 × 0.0005 = 0.5.
    ScrollBar1 = MakeScrollBar(GroupBox1, "ScrollBar1", Qt::Horizontal, -1000, 1000, 10, 0);
    Edit3 = MakeEdit(GroupBox1, "Edit3", true, 110);
    Button1 = MakeButton(GroupBox1, "Button1", "表示");
    Button2 = MakeButton(GroupBox1, "Button2", "確定");
    auto* g1 = new QGridLayout(GroupBox1);
    g1->addWidget(Label1, 0, 0);
    g1->addWidget(SpinEdit1, 0, 1);
    g1->addWidget(Edit1, 0, 2);
    g1->addWidget(Label2, 1, 0);
    g1->addWidget(SpinEdit2, 1, 1);
    g1->addWidget(Edit2, 1, 2);
    g1->addWidget(Label3, 2, 0);
    g1->addWidget(ScrollBar1, 2, 1, 1, 2);
    g1->addWidget(Edit3, 3, 1);
    g1->addWidget(Button1, 4, 1);
    g1->addWidget(Button2, 4, 2);

    GroupBox2 = new QGroupBox("スペーシング", this);
    GroupBox2->setObjectName("GroupBox2");
    Label4 = MakeLabel(GroupBox2, "Label4", "面間隔：");
    SpinEdit3 = MakeSpinEdit(GroupBox2, "SpinEdit3", 1, MaxSurfaces - 1, 1);
    Edit4 = MakeEdit(GroupBox2, "Edit4", true, 110);
    Label5 = MakeLabel(GroupBox2, "Label5", "スペーシング率：");
    // At 0.1 % per step the spacing can shrink by at most 9.9 % and grow by up to 100 %.
    ScrollBar2 = MakeScrollBar(GroupBox2, "ScrollBar2", Qt::Horizontal, -99, 1000, 10, 0);
    Edit5 = MakeEdit(GroupBox2, "Edit5", true, 110);
    Button3 = MakeButton(GroupBox2, "Button3", "表示");
    Button4 = MakeButton(GroupBox2, "Button4", "確定");
    auto* g2 = new QGridLayout(GroupBox2);
    g2->addWidget(Label4, 0, 0);
    g2->addWidget(SpinEdit3, 0, 1);
    g2->addWidget(Edit4, 0, 2);
    g2->addWidget(Label5, 1, 0);
    g2->addWidget(ScrollBar2, 1, 1, 1, 2);
    g2->addWidget(Edit5, 2, 1);
    g2->addWidget(Button3, 3, 1);
    g2->addWidget(Button4, 3, 2);

    CheckBox1 = MakeCheckBox(this, "CheckBox1", "光路図連動");
    Label6 = MakeLabel(this, "Label6", "入射角：");
    SpinEdit4 = MakeSpinEdit(this, "SpinEdit4", 0, 90, 0);
    Edit6 = MakeEdit(this, "Edit6", true, 110);
    Edit6->setMaximumWidth(40);
    SpinButton1 = MakeSpinButton(this, "SpinButton1");
    Label7 = MakeLabel(this, "Label7", "焦点距離：");
    Edit10 = MakeEdit(this, "Edit10", true, 110);
    Label8 = MakeLabel(this, "Label8", "BFL：");
    Edit11 = MakeEdit(this, "Edit11", true, 110);
    Button5 = MakeButton(this, "Button5", "変化表");
    Button6 = MakeButton(this, "Button6", "スポットによる最適化");
    Button7 = MakeButton(this, "Button7", "縦収差変化表");

    auto* side = new QVBoxLayout;
    side->addWidget(GroupBox1);
    side->addWidget(GroupBox2);
    side->addWidget(CheckBox1);
    auto* angle = new QHBoxLayout;
    angle->addWidget(Label6);
    angle->addWidget(SpinEdit4);
    angle->addWidget(Edit6);
    angle->addWidget(SpinButton1);
    angle->addStretch(1);
    side->addLayout(angle);
    auto* readouts = new QGridLayout;
    readouts->addWidget(Label7, 0, 0);
    readouts->addWidget(Edit10, 0, 1);
    readouts->addWidget(Label8, 1, 0);
    readouts->addWidget(Edit11, 1, 1);
    side->addLayout(readouts);
    side->addWidget(Button5);
    side->addWidget(Button6);
    side->addWidget(Button7);
    side->addStretch(1);

    // Builds one plot column; the bar position times 0.01 is the plot scale, so the upper ends
    // 500, 1000 and 5000 allow scales up to 5, 10 and 50, and position 10 gives 0.1.
    auto makePlot = [this](const char* boxName, PaintBox*& box, const char* barName, QScrollBar*& bar, int hi,
                           const char* editName, QLineEdit*& edit) {
        auto* column = new QVBoxLayout;
        box = MakePaintBox(this, boxName);
        box->setMinimumSize(180, 360);
        bar = MakeScrollBar(this, barName, Qt::Horizontal, 1, hi, 10, 10);
        bar->setMinimumWidth(100);
        edit = MakeEdit(this, editName, true, 110);
        column->addWidget(box, 1);
        column->addWidget(bar);
        column->addWidget(edit);
        return column;
    };
    auto* plots = new QHBoxLayout;
    plots->addLayout(makePlot("PaintBox1", PaintBox1, "ScrollBar3", ScrollBar3, 500, "Edit7", Edit7), 1);
    plots->addLayout(makePlot("PaintBox2", PaintBox2, "ScrollBar4", ScrollBar4, 1000, "Edit8", Edit8), 1);
    plots->addLayout(makePlot("PaintBox3", PaintBox3, "ScrollBar5", ScrollBar5, 5000, "Edit9", Edit9), 1);
    // Painting reads only Curves and the scales; the Draw methods merely schedule these handlers
    // through update().
    PaintBox1->OnPaint = [this](QPainter& p) { PaintSA(p); };
    PaintBox2->OnPaint = [this](QPainter& p) { PaintFieldCurves(p); };
    PaintBox3->OnPaint = [this](QPainter& p) { PaintDistortion(p); };

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addLayout(plots, 1);

    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    SpinEdit2->OnChange = [this] { SpinEdit2Change(); };
    SpinEdit3->OnChange = [this] { SpinEdit3Change(); };
    SpinEdit4->OnChange = [this] { SpinEdit4Change(); };
    SpinButton1->OnUpClick = [this] { SpinButton1UpClick(); };
    SpinButton1->OnDownClick = [this] { SpinButton1DownClick(); };
    // User moves of a bar run their handler inside RunCommand; the Set…Position helpers block this
    // signal and call the handler themselves, so a programmatic move runs it exactly once.
    auto onMove = [this](QScrollBar* bar, void (TBendingForm2::*handler)()) {
        connect(bar, &QScrollBar::valueChanged, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
    };
    onMove(ScrollBar1, &TBendingForm2::ScrollBar1Change);
    onMove(ScrollBar2, &TBendingForm2::ScrollBar2Change);
    onMove(ScrollBar3, &TBendingForm2::ScrollBar3Change);
    onMove(ScrollBar4, &TBendingForm2::ScrollBar4Change);
    onMove(ScrollBar5, &TBendingForm2::ScrollBar5Change);
    OnClick(Button1, [this] { Button1Click(); });
    OnClick(Button2, [this] { Button2Click(); });
    OnClick(Button3, [this] { Button3Click(); });
    OnClick(Button4, [this] { Button4Click(); });
    OnClick(Button5, [this] { Button5Click(); });
    OnClick(Button6, [this] { Button6Click(); });
    OnClick(Button7, [this] { Button7Click(); });
    // Edit6 shows only the tenths of the incidence angle, which start at 0.
    Edit6->setText("0");
}

TBendingForm2::~TBendingForm2() = default;

void TBendingForm2::FormCreate() {
    WorkSystem = std::make_unique<TOptSystem>();
    WorkSystem->Clear();
    // Replaces the curves made by the constructor with a fresh set.
    Curves = std::make_unique<LongitudinalCurves>();
    SetLineColours();
    PlotMargin = 5;
    FormShow();
    ShowReadouts();
    // The stored system name is passed through SjisToQ before it joins the caption.
    SetCaption("ベンディング/" + FromQ(SjisToQ(CurrentSystem().SystemName)));
}

void TBendingForm2::FormShow() {
    // The windows these buttons open may not be part of the program (and are created after this one).
    Button5->setEnabled(CorrectionWindowExists());
    Button6->setEnabled(SpotOptimisationWindowExists());
    Button7->setEnabled(Windows().BendAbeForm != nullptr);
    SetLineColours();
    // The work copy must match the current system before SpinEdit1Change and SpinEdit2Change read
    // curvatures from it.
    WorkSystem->Assign(CurrentSystem());
    const int n = CurrentSystem().GetSurfaceCount();
    // With one surface the surface spins still allow 1..2 and the spacing spin 0..1; otherwise
    // both surface spins and the spacing spin span 1..n.
    if (n == 1) {
        SpinEdit1->SetMinValue(1);
        SpinEdit2->SetMinValue(1);
        SpinEdit1->SetMaxValue(2);
        SpinEdit2->SetMaxValue(2);
        SpinEdit3->SetMinValue(0);
        SpinEdit3->SetMaxValue(1);
    } else {
        SpinEdit1->SetMinValue(1);
        SpinEdit2->SetMinValue(1);
        SpinEdit1->SetMaxValue(n);
        SpinEdit2->SetMaxValue(n);
        SpinEdit3->SetMinValue(1);
        SpinEdit3->SetMaxValue(n);
    }
    // Both handlers also return the bending bar to zero, which re-evaluates only if the bar was
    // off zero.
    SpinEdit1Change();
    SpinEdit2Change();
    // Scales are re-read from the bar positions, e.g. position 10 gives 0.1.
    SAScale = ScrollBar3->value() * 0.01L;
    Edit7->setText(ToQ(FloatToStr(SAScale)));
    DrawSAPlot();
    BendRate = 0;
    PlotMargin = 5;
    SpacingRate = 0;
    FieldCurveScale = ScrollBar4->value() * 0.01L;
    Edit8->setText(ToQ(FloatToStr(FieldCurveScale)));
    DistortionScale = ScrollBar5->value() * 0.01L;
    Edit9->setText(ToQ(FloatToStr(DistortionScale)));
    DrawFieldCurvePlot();
    DrawDistortionPlot();
    SpacingMedium = 1;
    // The handler is called directly whenever SetValue would not change the value, so
    // SpinEdit3Change runs once either way and resets the spacing bar.
    if (SpinEdit3->Value() != 1 && SpinEdit3->MinValue() <= 1 && SpinEdit3->MaxValue() >= 1)
        SpinEdit3->SetValue(1);  // runs SpinEdit3Change
    else
        SpinEdit3Change();
}

void TBendingForm2::SetLineColours() {
    for (int i = 0; i < 10; ++i) LineColours[i] = Rgb(kLineColoursRgb[i]);
}

// ---------------------------------------------------------------- bending group

void TBendingForm2::SpinEdit1Change() {
    // Resetting the bar to 0 below re-runs Bend for the new surface pair only if the bar was off
    // zero.
    BaseSurface = SpinEdit1->Value();
    Edit1->setText(ToQ(G4(WorkSystem->Surface(BaseSurface).Curvature)));
    SetBendPosition(0);
    // Written after the reset, overwriting the "0％" that a reset writes.
    Edit3->setText("0");
    // Black marks that nothing is waiting for 確定; ScrollBar1Change turns it red, so this must
    // follow the reset.
    SetCaptionColor(Button2, clr::Black);
}

void TBendingForm2::SpinEdit2Change() {
    OppositeSurface = SpinEdit2->Value();
    Edit2->setText(ToQ(G4(WorkSystem->Surface(OppositeSurface).Curvature)));
    SetBendPosition(0);
    Edit3->setText("0");
    SetCaptionColor(Button2, clr::Black);
}

// Moves the bending scroll bar; a change of position runs its handler, as a drag does.
void TBendingForm2::SetBendPosition(int position) {
    // An unchanged position skips the handler entirely, so nothing is recomputed.
    if (ScrollBar1->value() == position) return;
    {
        // Blocking keeps the valueChanged connection from running the handler a second time
        // through RunCommand.
        QSignalBlocker block(ScrollBar1);
        ScrollBar1->setValue(position);
    }
    ScrollBar1Change();
}

void TBendingForm2::SetSpacingPosition(int position) {
    if (ScrollBar2->value() == position) return;
    {
        QSignalBlocker block(ScrollBar2);
        ScrollBar2->setValue(position);
    }
    ScrollBar2Change();
}

void TBendingForm2::ScrollBar1Change() {
    HourglassCursor busy;
    const int position = ScrollBar1->value();
    // 0.0005 per step: position 40 gives BendRate 0.02, and the box shows 2％.
    BendRate = position * 0.0005;
    Bend();
    Edit3->setText(ToQ(FloatToStr(position * 0.0005L * 100) + "％"));
    SetCaptionColor(Button2, clr::Red);
    // With 光路図連動 on, each move is confirmed at once: Button2Click copies the work copy into the
    // current system and returns the bar to 0, which bends again at rate 0 from the new state (its
    // nested Button2Click stops because the bar is already at 0), and then the plan view is
    // redrawn with rays. The next move therefore bends from the confirmed system.
    if (CheckBox1->isChecked()) {
        Button2Click();
        RedrawPlanViewWithRays();
    }
}

// Re-evaluates at the current rate and angle, e.g. after the incidence angle changed, since
// changing the angle alone redraws nothing.
void TBendingForm2::Button1Click() { Bend(); }

void TBendingForm2::Bend() {
    // Passes the work copy, the current system, the rate and the incidence angle; the evaluation
    // fills Curves and returns the two new curvatures shown below.
    const BendEvaluation e = BendForCurves(*WorkSystem, CurrentSystem(), MergeSystem(), BaseSurface, OppositeSurface,
                                           BendRate, FieldAngle, *Curves);
    NewBaseCurvature = e.NewBaseCurvature;
    NewOppositeCurvature = e.NewOppositeCurvature;
    Edit1->setText(ToQ(G4(NewBaseCurvature)));
    Edit2->setText(ToQ(G4(NewOppositeCurvature)));
    DrawSAPlot();
    DrawFieldCurvePlot();
    DrawDistortionPlot();
    // Readouts come last, since they check Curves->Missing, which the evaluation has just filled.
    ShowReadouts();
}

void TBendingForm2::Button2Click() {
    // Copying before ConfirmThroughDataEditor lets the data editor and the other windows see the
    // new system; the reset that follows re-evaluates at rate 0 from it.
    CurrentSystem().Assign(*WorkSystem);
    ConfirmThroughDataEditor(true);
    SetBendPosition(0);
    Edit3->setText("0");
    SetCaptionColor(Button2, clr::Black);
}

// ---------------------------------------------------------------- spacing group

void TBendingForm2::SpinEdit3Change() {
    SpacingMedium = SpinEdit3->Value();
    // Shows the work copy's thickness for the chosen spacing before any scaling.
    Edit4->setText(ToQ(G4(WorkSystem->Medium(SpacingMedium).Thickness)));
    SetSpacingPosition(0);
    Edit5->setText("0");
    SetCaptionColor(Button4, clr::Black);
}

void TBendingForm2::ScrollBar2Change() {
    HourglassCursor busy;
    const int position = ScrollBar2->value();
    // 0.001 per step: position 50 gives SpacingRate 0.05, shown as 5％; unlike bending, no
    // plan-view link is checked here.
    SpacingRate = position * 0.001L;
    Edit5->setText(ToQ(FloatToStr(position * 0.001L * 100) + "％"));
    ScaleSpacing();
    // NewThickness comes from the evaluation just run, so the box follows the bar.
    Edit4->setText(ToQ(G4(NewThickness)));
    SetCaptionColor(Button4, clr::Red);
}

void TBendingForm2::Button3Click() { ScaleSpacing(); }

void TBendingForm2::ScaleSpacing() {
    NewThickness = ScaleSpacingForCurves(*WorkSystem, CurrentSystem(), MergeSystem(), SpacingMedium, SpacingRate,
                                         FieldAngle, *Curves);
    // The curvature boxes are refreshed from the work copy as the spacing evaluation leaves it,
    // replacing any bent values they showed.
    Edit1->setText(ToQ(G4(WorkSystem->Surface(BaseSurface).Curvature)));
    Edit2->setText(ToQ(G4(WorkSystem->Surface(OppositeSurface).Curvature)));
    DrawSAPlot();
    DrawFieldCurvePlot();
    DrawDistortionPlot();
    ShowReadouts();
}

void TBendingForm2::Button4Click() {
    // Same confirmation as Button2Click, but it resets the spacing bar and its caption instead.
    CurrentSystem().Assign(*WorkSystem);
    ConfirmThroughDataEditor(true);
    SetSpacingPosition(0);
    Edit5->setText("0");
    SetCaptionColor(Button4, clr::Black);
}

// ---------------------------------------------------------------- incidence angle

void TBendingForm2::UpdateFieldAngle() {
    // E.g. SpinEdit4 at 12 with tenths_ at 3 gives FieldAngle 12.3, while Edit6 shows only 0.3;
    // nothing is re-evaluated here, and the next Bend or ScaleSpacing uses the new angle.
    FieldAngleTenths = tenths_ / 10.0L;
    FieldAngle = SpinEdit4->Value() + FieldAngleTenths;
    Edit6->setText(ToQ(FloatToStr(FieldAngleTenths)));
}

void TBendingForm2::SpinEdit4Change() { UpdateFieldAngle(); }

void TBendingForm2::SpinButton1UpClick() {
    // Counted in whole tenths so that nine steps end exactly at 0.9.
    if (tenths_ < 9) ++tenths_;
    UpdateFieldAngle();
}

void TBendingForm2::SpinButton1DownClick() {
    // Clamped at 0, as the up button clamps at 9.
    if (tenths_ >= 1) --tenths_;
    UpdateFieldAngle();
}

// ---------------------------------------------------------------- plots

void TBendingForm2::ScrollBar3Change() {
    // Changing a scale only repaints; no evaluation runs.
    SAScale = ScrollBar3->value() * 0.01L;
    Edit7->setText(ToQ(FloatToStr(SAScale)));
    DrawSAPlot();
}

void TBendingForm2::ScrollBar4Change() {
    FieldCurveScale = ScrollBar4->value() * 0.01L;
    Edit8->setText(ToQ(FloatToStr(FieldCurveScale)));
    DrawFieldCurvePlot();
}

void TBendingForm2::ScrollBar5Change() {
    DistortionScale = ScrollBar5->value() * 0.01L;
    Edit9->setText(ToQ(FloatToStr(DistortionScale)));
    DrawDistortionPlot();
}

// update() only schedules a repaint; the Paint methods draw later.
void TBendingForm2::DrawSAPlot() { PaintBox1->update(); }
void TBendingForm2::DrawFieldCurvePlot() { PaintBox2->update(); }
void TBendingForm2::DrawDistortionPlot() { PaintBox3->update(); }

void TBendingForm2::PaintSA(QPainter& painter) {
    Canvas c(painter);
    const int w = PaintBox1->width(), h = PaintBox1->height();
    FramePlot(c, w, h, PlotMargin);
    for (int i = 0; i <= CurrentSystem().LastLine && i < 10; ++i)
        PlotCurve(c, Curves->SA[i], w, h, PlotMargin, SAScale, LineColours[i], Qt::SolidLine);
    PlotCurve(c, Curves->SineCondition, w, h, PlotMargin, SAScale, clr::White, Qt::DotLine);
}

void TBendingForm2::PaintFieldCurves(QPainter& painter) {
    Canvas c(painter);
    const int w = PaintBox2->width(), h = PaintBox2->height();
    FramePlot(c, w, h, PlotMargin);
    // The Tan curve is dotted and the Sag curve solid, both at FieldCurveScale.
    PlotCurve(c, Curves->Tan, w, h, PlotMargin, FieldCurveScale, Rgb(0xFFFF00), Qt::DotLine);
    PlotCurve(c, Curves->Sag, w, h, PlotMargin, FieldCurveScale, clr::White, Qt::SolidLine);
}

void TBendingForm2::PaintDistortion(QPainter& painter) {
    Canvas c(painter);
    const int w = PaintBox3->width(), h = PaintBox3->height();
    FramePlot(c, w, h, PlotMargin);
    PlotCurve(c, Curves->Dist, w, h, PlotMargin, DistortionScale, clr::White, Qt::SolidLine);
}

// ---------------------------------------------------------------- readouts and other windows

void TBendingForm2::ShowReadouts() {
    // After a failed paraxial trace the work copy holds no first-order values of its own.
    const bool missing = Curves->Missing;
    Edit10->setText(missing ? QString::fromUtf8(MissingValueText) : ToQ(G4(WorkSystem->FocalLength[0])));
    Edit11->setText(missing ? QString::fromUtf8(MissingValueText) : ToQ(G4(WorkSystem->BackFocus[0])));
}

// These open nothing when the windows are not part of the program.
void TBendingForm2::Button5Click() { ShowCorrectionWindow(); }
void TBendingForm2::Button6Click() { ShowSpotOptimisationWindow(); }

void TBendingForm2::Button7Click() {
    // Does nothing when the change-table window is absent; FormShow already disables the button
    // then.
    if (auto* f = Windows().BendAbeForm) f->ShowForm();
}

}  // namespace velm
