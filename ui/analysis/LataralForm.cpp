#include "analysis/LataralForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "analysis/LineColours.h"
#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "trace/D3Ray.h"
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

int FanPupilX(int w, Real p, Real d) { return w / 2 + TruncToInt32(p * w / d); }

int FanValueY(int h, Real v, Real scale) {
    // v / (scale / (H/2)), written so that v = scale reaches the top edge exactly.
    return h / 2 - TruncToInt32(v * (h / 2) / scale);
}

TLataralForm::TLataralForm(QWidget* parent) : TForm(parent) {
    setObjectName("LataralForm");
    auto* layout = new QHBoxLayout(this);
    auto* graphs = new QGridLayout;
    layout->addLayout(graphs, 1);
    PaintBox** boxes[5] = {&PaintBox1, &PaintBox2, &PaintBox3, &PaintBox4, &PaintBox5};
    QLineEdit** edits[5] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5};
    for (int n = 1; n <= 5; ++n) {
        PaintBox* box = MakePaintBox(this, ("PaintBox" + std::to_string(n)).c_str(), clr::Gray);
        box->setMinimumSize(300, 90);
        QLineEdit* edit = MakeEdit(this, ("Edit" + std::to_string(n)).c_str(), true, 90);
        const int row = 5 - n;  // the axis at the bottom
        graphs->addWidget(edit, row, 0, Qt::AlignVCenter);
        graphs->addWidget(box, row, 1);
        graphs->setRowStretch(row, 1);
        *boxes[n - 1] = box;
        *edits[n - 1] = edit;
        box->OnPaint = [this, box, n](QPainter& painter) {
            Canvas canvas(painter);
            DrawGraph(canvas, n, box->width(), box->height());
        };
    }

    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    LateralButton = MakeButton(this, "LateralButton", "計算");
    LateralDrawButton = MakeButton(this, "LateralDrawButton", "表示");
    LateralDrawButton->hide();
    side->addWidget(LateralButton);
    side->addWidget(MakeLabel(this, nullptr, "入射角（負値）："));
    auto* angleRow = new QHBoxLayout;
    LateralSpinEdit = MakeSpinEdit(this, "LateralSpinEdit", -89, 0, 0);
    SpinButton1 = MakeSpinButton(this, "SpinButton1");
    DecimalEdit = MakeEdit(this, "DecimalEdit", true, 40);
    DecimalEdit->setText("0");
    angleRow->addWidget(LateralSpinEdit);
    angleRow->addWidget(SpinButton1);
    angleRow->addWidget(DecimalEdit);
    side->addLayout(angleRow);
    side->addWidget(MakeLabel(this, nullptr, "スケール"));
    LateralScrollBar = MakeScrollBar(this, "LateralScrollBar", Qt::Horizontal, 1, 100, 10, 10);
    LateralEdit = MakeEdit(this, "LateralEdit", true, 90);
    side->addWidget(LateralScrollBar);
    side->addWidget(LateralEdit);
    side->addStretch(1);

    OnClick(LateralButton, [this] { LateralButtonClick(); });
    OnClick(LateralDrawButton, [this] { LateralDrawButtonClick(); });
    OnScrollBarChange(LateralScrollBar, [this] { LateralScrollBarChange(); });
    LateralSpinEdit->OnChange = [this] { LateralSpinEditChange(); };
    SpinButton1->OnUpClick = [this] { SpinButton1UpClick(); };
    SpinButton1->OnDownClick = [this] { SpinButton1DownClick(); };
    resize(560, 640);
}

PaintBox* TLataralForm::Graph(int n) const {
    PaintBox* const boxes[5] = {PaintBox1, PaintBox2, PaintBox3, PaintBox4, PaintBox5};
    if (n < 1 || n > 5) throw ERangeError();
    return boxes[n - 1];
}

QLineEdit* TLataralForm::AngleEdit(int n) const {
    QLineEdit* const edits[5] = {Edit1, Edit2, Edit3, Edit4, Edit5};
    if (n < 1 || n > 5) throw ERangeError();
    return edits[n - 1];
}

void TLataralForm::FormCreate() {
    LateralAngle = 0;
    FractionTenths = 0;
    LateralSpinEdit->SetValue(0);
    DecimalEdit->setText("0");
    Fans->ClearAberrations();
    Fans->SetAngles(0);
    if (LateralScrollBar->value() != 10)
        LateralScrollBar->setValue(10);  // its change handler redraws
    else
        LateralScrollBarChange();
    SetCaption("横収差曲線/" + SjisToUtf8(CurrentSystem().SystemName));
}

void TLataralForm::LateralButtonClick() {
    {
        HourglassCursor wait;
        ComputeMeridionalFans(CurrentSystem(), MergeSystem(), LateralAngle, *Fans);
        ComputeSagittalFans(CurrentSystem(), MergeSystem(), LateralAngle, *Fans);
    }
    LateralDrawButtonClick();
}

void TLataralForm::LateralDrawButtonClick() {
    for (int n = 1; n <= 5; ++n) {
        AngleEdit(n)->setText(ToQ(FloatToStr(Fans->Angles[n])));
        Graph(n)->update();
    }
}

void TLataralForm::LateralScrollBarChange() {
    Scale = LateralScrollBar->value() / Real(100);
    LateralEdit->setText(ToQ(FloatToStr(Scale)));
    LateralDrawButtonClick();
}

void TLataralForm::LateralSpinEditChange() { LateralAngle = LateralSpinEdit->Value() + LateralFraction(); }

void TLataralForm::ShowFraction() {
    DecimalEdit->setText(FractionTenths == 0 ? QString("0") : ToQ(FloatToStr(LateralFraction())));
    LateralAngle = LateralSpinEdit->Value() + LateralFraction();
}

void TLataralForm::SpinButton1DownClick() {
    if (FractionTenths > -9) --FractionTenths;
    ShowFraction();
}

void TLataralForm::SpinButton1UpClick() {
    if (FractionTenths < 0) ++FractionTenths;
    ShowFraction();
}

void TLataralForm::DrawGraph(Canvas& c, int n, int w, int h) const {
    const TOptSystem& sys = CurrentSystem();
    Real d = sys.BeamDiameter;
    if (d == 0) d = sys.Surface(1).Diameter;
    if (d == 0) d = 0.01L;
    c.SetPenStyle(Qt::SolidLine);
    c.SetPenColor(clr::Silver);
    c.SetBrushClear();
    c.Rectangle(0, 0, w, h);
    c.MoveTo(0, h / 2);
    c.LineTo(w, h / 2);
    c.MoveTo(w / 2, 0);
    c.LineTo(w / 2, h);

    // A polyline up to the sample before the first failed ray; none if the first failed.
    auto fan = [&](const Real* pupil, const Real* aberration, uint32_t colour) {
        int count = 0;
        while (count < FanSampleCount && !IsFailedMark(aberration[count + 1])) ++count;
        if (count == 0) return;
        c.SetPenColor(colour);
        c.MoveTo(FanPupilX(w, pupil[1], d), FanValueY(h, aberration[1], Scale));
        for (int j = 2; j <= count; ++j) c.LineTo(FanPupilX(w, pupil[j], d), FanValueY(h, aberration[j], Scale));
    };
    for (int i = 0; i <= sys.LastLine; ++i) fan(Fans->PupilY[n], Fans->Meridional[i][n], CurvePenColours[i]);
    fan(Fans->PupilZ[n], Fans->Sagittal[0][n], clr::White);
}

}  // namespace velm
