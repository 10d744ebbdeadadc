#include "analysis/MTFform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/SpotForm.h"
#include "app/Registry.h"
#include "model/MathHelpers.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "platform/Sjis.h"
#include "trace/D3Ray.h"
#include "widgets/Canvas.h"
#include "widgets/Colors.h"
#include "widgets/Controls.h"
#include "widgets/Dialogs.h"
#include "widgets/PaintBox.h"
#include "widgets/Text.h"

namespace velm {

TMTFform::TMTFform(QWidget* parent) : TForm(parent) {
    setObjectName("MTFform");
    auto* layout = new QVBoxLayout(this);
    auto* plot = new QHBoxLayout;
    layout->addLayout(plot, 1);
    auto* axis = new QVBoxLayout;
    axis->addSpacing(20);
    for (int k = 9; k >= 1; --k) {
        axis->addWidget(new QLabel(QString("0.%1").arg(k), this), 1);
    }
    plot->addLayout(axis);
    PaintBox1 = MakePaintBox(this, "PaintBox1", clr::Black);
    PaintBox1->setMinimumSize(400, 300);
    PaintBox1->OnPaint = [this](QPainter& painter) {
        Canvas canvas(painter);
        Draw(canvas, PaintBox1->width(), PaintBox1->height());
    };
    plot->addWidget(PaintBox1, 1);

    auto* bottom = new QGridLayout;
    layout->addLayout(bottom);
    Edit1 = MakeEdit(this, "Edit1", true);
    Edit2 = MakeEdit(this, "Edit2", true);
    Button1 = MakeButton(this, "Button1", "表示");
    bottom->addWidget(MakeLabel(this, nullptr, "像高"), 0, 0);
    bottom->addWidget(Edit1, 0, 1);
    bottom->addWidget(Edit2, 0, 2);
    bottom->addWidget(Button1, 0, 3);
    bottom->addWidget(MakeLabel(this, nullptr, "赤　10本/ｍｍ　緑　30本/ｍｍ"), 1, 0, 1, 4);
    bottom->addWidget(MakeLabel(this, nullptr, "実線　サジタル　点線　メリデオナル"), 2, 0, 1, 4);
    OnClick(Button1, [this] { Button1Click(); });
    resize(520, 460);
}

void TMTFform::FormCreate() { SetCaption("MTF/" + SjisToUtf8(CurrentSystem().SystemName)); }

void TMTFform::Button1Click() {
    FormCreate();  // the caption follows the system the values belong to
    const TSpotForm* spot = Windows().SpotForm;
    if (!spot) return;
    for (int n = 1; n <= 9; ++n) {
        SagittalMTF10[n] = spot->SagittalMTF10(n);
        MeridionalMTF10[n] = spot->MeridionalMTF10(n);
        SagittalMTF30[n] = spot->SagittalMTF30(n);
        MeridionalMTF30[n] = spot->MeridionalMTF30(n);
    }
    const Real h2 = spot->Data->ImageHeight2, h3 = spot->Data->ImageHeight3;
    Edit1->setText(ToQ(IsFailedMark(h2) ? std::string() : G(h2, 5)));
    Edit2->setText(ToQ(IsFailedMark(h3) ? std::string() : G(h3, 5)));
    PaintBox1->update();
}

void TMTFform::Draw(Canvas& c, int w, int h) const {
    c.SetPenStyle(Qt::SolidLine);
    c.SetPenColor(clr::White);
    c.SetBrushClear();
    c.Rectangle(0, 0, w, h);
    const int ry = h / 10, rx = w / 4;
    for (int k = 1; k <= 9; ++k) {
        c.MoveTo(0, k * ry);
        c.LineTo(w, k * ry);
    }
    for (int k = 1; k <= 3; ++k) {
        c.MoveTo(k * rx, 0);
        c.LineTo(k * rx, h);
    }
    auto series = [&](const Real* v, uint32_t colour, Qt::PenStyle style) {
        c.SetPenColor(colour);
        c.SetPenStyle(style);
        for (int n = 1; n <= 9; ++n) {
            const int x = TruncToInt32(Real(w) / 8 * (n - 1));
            const int y = TruncToInt32(h - h * v[n]);
            if (n == 1)
                c.MoveTo(x, y);
            else
                c.LineTo(x, y);
        }
    };
    series(SagittalMTF10, clr::Red, Qt::SolidLine);
    series(MeridionalMTF10, clr::Red, Qt::DotLine);
    series(SagittalMTF30, clr::Green, Qt::SolidLine);
    series(MeridionalMTF30, clr::Green, Qt::DotLine);
}

}  // namespace velm
