// The curve, lateral fan, spot and MTF windows driven offscreen: their paint boxes are
// rendered into images and the pixels checked against the drawing rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>

#include "../core/AnalysisSystems.h"
#include "DialogScript.h"
#include "analysis/CurveForm.h"
#include "analysis/LataralForm.h"
#include "analysis/LineColours.h"
#include "analysis/MTFform.h"
#include "analysis/SpotForm.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "platform/Format.h"
#include "drawing/D3Vew.h"
#include "drawing/PlanForm.h"
#include "widgets/Colors.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"

using namespace velm;

namespace {

uint32_t Pixel(const QImage& image, int x, int y) { return BGRFromColor(QColor(image.pixel(x, y))); }

// Puts a copy of `source` (paraxial results included) into CurrentSystem and lets the
// windows start afresh, as opening a file does.
void UseSystem(const TOptSystem& source) {
    CurrentSystem().Assign(source);
    Windows().CurveForm->FormCreate();
    Windows().LataralForm->FormCreate();
    Windows().SpotForm->FormCreate();
}

std::unique_ptr<TOptSystem> MirrorWithLines(int lines) {
    auto m = testsys::Paraboloid(MergeSystem());
    m->SetWavelengthCount(lines);
    testsys::Paraxial(*m, MergeSystem());
    return m;
}

TEST(AnalysisWindows, MenuItemsShowTheWindows) {
    TFormVELM* main = Windows().FormVELM;
    ASSERT_NE(Windows().CurveForm, nullptr);
    ASSERT_NE(Windows().LataralForm, nullptr);
    ASSERT_NE(Windows().SpotForm, nullptr);
    ASSERT_NE(Windows().MTFform, nullptr);
    EXPECT_TRUE(main->N15->isEnabled());
    EXPECT_TRUE(main->SpotDiagram1->isEnabled());
    EXPECT_TRUE(main->N16->isEnabled());
    main->N15->trigger();
    EXPECT_TRUE(Windows().CurveForm->isVisible());
    Windows().CurveForm->hide();
}

class CurveWindow : public ::testing::Test {
protected:
    TCurveForm* f = Windows().CurveForm;
    void SetUp() override { f->SAPaintBox->resize(400, 300); }
};

TEST_F(CurveWindow, PointOneOfEachLineSitsAtItsParaxialFocusShift) {
    UseSystem(*testsys::Singlet(MergeSystem()));
    f->SAScrollBar->setValue(100);  // scale 1
    EXPECT_EQ(f->SAEdit->text(), "1");
    f->SACurveButton->click();
    const QImage image = f->SAPaintBox->RenderToImage();
    const TOptSystem& sys = CurrentSystem();
    const int y = CurveSampleY(300, 1);
    EXPECT_EQ(y, 285);
    for (int line : {1, 2}) {
        const int x = CurveValueX(400, sys.BackFocus[line] - sys.BackFocus[0], 1);
        EXPECT_NE(x, 200);
        EXPECT_EQ(Pixel(image, x, y), CurvePenColours[line]) << line;
    }
    EXPECT_EQ(Pixel(image, 0, 0), clr::Gray);
    EXPECT_EQ(Pixel(image, 399, 285), clr::Silver);  // base line
}

TEST_F(CurveWindow, CurveStopsBeforeItsFirstFailedRay) {
    auto s = testsys::Singlet(MergeSystem(), 1);
    s->Surface(2).Diameter = 17.2L;
    UseSystem(*s);
    f->SAScrollBar->setValue(500);
    f->SACurveButton->click();
    const int n = LeadingValidSamples(f->Tables.SACurve[0]);
    ASSERT_GT(n, 20);
    ASSERT_LT(n, 40);
    const QImage image = f->SAPaintBox->RenderToImage();
    const int lastY = CurveSampleY(300, n);
    ASSERT_GT(CurveValueX(400, f->Tables.SACurve[0][n], 5), 0);
    bool drawnAtLast = false;
    for (int x = 0; x < 400; ++x) drawnAtLast |= Pixel(image, x, lastY) == CurvePenColours[0];
    EXPECT_TRUE(drawnAtLast);
    for (int y = 0; y < lastY; ++y)
        for (int x = 0; x < 400; ++x) ASSERT_NE(Pixel(image, x, y), CurvePenColours[0]) << x << "," << y;
}

TEST_F(CurveWindow, MouseReadoutAndAngleTenths) {
    UseSystem(*testsys::Singlet(MergeSystem()));
    f->SAScrollBar->setValue(50);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 285), QPointF(300, 285), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f->SAPaintBox, &press);
    EXPECT_EQ(f->SAXEdit->text(), "0.5");  // a quarter of the width is one scale unit
    EXPECT_EQ(f->SAYEdit->text(), "0");
    f->ASSpinEdit->SetValue(20);
    f->SpinButton1->SimulateUp();
    f->SpinButton1->SimulateUp();
    EXPECT_EQ(f->Edit9->text(), "0.2");
    EXPECT_EQ(f->MaxAngle, 20 + 2 / Real(10));
    for (int k = 0; k < 5; ++k) f->SpinButton1->SimulateDown();
    EXPECT_EQ(f->MaxAngle, 20);
    f->ASButton->click();
    f->MAGButton->click();
    f->DISButton->click();
    EXPECT_NE(f->Tables.DistCurve[40], 0);
    EXPECT_NE(f->Tables.LatColour[2][40], 0);
}

TEST(LateralWindow, AberrationEqualToTheScaleReachesTheTopEdge) {
    UseSystem(*testsys::Singlet(MergeSystem(), 1));
    TLataralForm* f = Windows().LataralForm;
    f->PaintBox1->resize(300, 100);
    TLateralFans& fans = *f->Fans;
    const Real d = CurrentSystem().BeamDiameter;
    // A tent: exactly the scale at the pupil centre, half of it at the rims.
    for (int j = 1; j <= FanSampleCount; ++j) {
        fans.PupilY[1][j] = (j - 25) * d / 98;
        fans.Meridional[0][1][j] = f->Scale - std::abs(j - 25) * f->Scale / 48;
    }
    const QImage image = f->PaintBox1->RenderToImage();
    EXPECT_EQ(Pixel(image, 150, 0), CurvePenColours[0]);
    EXPECT_EQ(FanValueY(100, fans.Meridional[0][1][1], f->Scale), 25);
    EXPECT_EQ(Pixel(image, FanPupilX(300, fans.PupilY[1][1], d), 25), CurvePenColours[0]);
}

TEST(LateralWindow, ComputedFansAreDrawnInEveryGraph) {
    UseSystem(*testsys::Singlet(MergeSystem()));
    TLataralForm* f = Windows().LataralForm;
    f->LateralSpinEdit->SetValue(-10);
    f->SpinButton1->SimulateDown();
    EXPECT_EQ(f->DecimalEdit->text(), "-0.1");
    f->SpinButton1->SimulateUp();
    EXPECT_EQ(f->DecimalEdit->text(), "0");
    f->LateralButton->click();
    EXPECT_EQ(f->Edit5->text(), "-10");
    EXPECT_EQ(f->Edit3->text(), "-5");
    for (int n = 1; n <= 5; ++n) {
        PaintBox* box = f->Graph(n);
        box->resize(300, 100);
        const QImage image = box->RenderToImage();
        int yellow = 0, white = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x) {
                yellow += Pixel(image, x, y) == CurvePenColours[0];
                white += Pixel(image, x, y) == clr::White;
            }
        EXPECT_GT(yellow, 50) << n;
        EXPECT_GT(white, 20) << n;
    }
}

class SpotWindow : public ::testing::Test {
protected:
    TSpotForm* f = Windows().SpotForm;
};

TEST_F(SpotWindow, OnAxisCentreRayLandsAtThePlotCentre) {
    UseSystem(*testsys::Singlet(MergeSystem()));
    EXPECT_EQ(CurrentSystem().ImageDistance, CurrentSystem().BackFocus[0]);
    f->SpotButton2->click();
    EXPECT_NEAR(f->SpotY(1, 0, f->Data->CentreRay()), 0, 1e-15);
    // Combined plot: the dot ORs with the silver cross under it.
    const QImage combined = f->FieldImages[0]->RenderToImage();
    EXPECT_EQ(Pixel(combined, 60, 60), SpotDotColours[0] | clr::Silver);
    EXPECT_EQ(Pixel(combined, 0, 0), clr::Black);
    // Separated plot: the plain line colour; lines not in use stay empty.
    const QImage separated = f->LineImages[0]->RenderToImage();
    EXPECT_EQ(Pixel(separated, 75, 75), SpotDotColours[0]);
    const QImage unused = f->LineImages[5]->RenderToImage();
    EXPECT_EQ(Pixel(unused, 0, 0), clr::Gray);
    EXPECT_TRUE(f->Edit7->text().endsWith("\""));
}

TEST_F(SpotWindow, ReadoutsProgressAndElapsedTime) {
    UseSystem(*testsys::Singlet(MergeSystem()));
    f->InputAngleSE->SetValue(4);
    f->SpinButton1->SimulateUp();
    EXPECT_EQ(f->Edit14->text(), "0.1");
    f->SpotButton2->click();
    EXPECT_EQ(f->ProgressBar1->value(), 9);  // one step per field
    // Whole seconds, ".", the milliseconds as a plain integer, a double quote.
    EXPECT_TRUE(QRegularExpression("^[0-9]+\\.[0-9]{1,3}\"$").match(f->Edit7->text()).hasMatch()) << f->Edit7->text().toStdString();
    const int centre = f->Data->CentreRay();
    const Real h2 = f->SpotY(2, 0, centre), h3 = f->SpotY(3, 0, centre);
    EXPECT_GT(h3, h2);
    EXPECT_GT(h2, 0);  // negative angles: rays rising to the upper image half
    EXPECT_EQ(f->Edit1->text().toStdString(), G(h2, 5));
    EXPECT_EQ(f->Edit2->text().toStdString(), G(h3, 5));
    EXPECT_EQ(f->Edit8->text(), "2.05");
    EXPECT_EQ(f->Edit9->text(), "4.1");
    // The MTF window shows the same two heights.
    TMTFform* mtf = Windows().MTFform;
    mtf->Button1Click();
    EXPECT_EQ(mtf->Edit1->text(), f->Edit1->text());
    EXPECT_EQ(mtf->Edit2->text(), f->Edit2->text());
    f->SpinButton1->SimulateDown();
    f->InputAngleSE->SetValue(0);
}

TEST_F(SpotWindow, LinesOnOnePixelShowTheOrOfTheirColours) {
    UseSystem(*MirrorWithLines(3));  // a mirror images every line alike
    f->DefocusScrollBar->setValue(5);  // moving the bar recomputes
    EXPECT_EQ(f->DefocusScrollBar2->value(), 5);
    const uint32_t all = SpotDotColours[0] | SpotDotColours[1] | SpotDotColours[2];
    const QImage image = f->FieldImages[0]->RenderToImage();
    int dots = 0;
    for (int y = 3; y < 117; ++y)
        for (int x = 3; x < 117; ++x) {
            if (x == 60 || y == 60) continue;  // the cross
            const uint32_t p = Pixel(image, x, y);
            if (p == clr::Gray) continue;
            ++dots;
            EXPECT_EQ(p, all) << x << "," << y;
        }
    EXPECT_GT(dots, 50);
    // The MTF window reads the spot window's series.
    TMTFform* mtf = Windows().MTFform;
    f->MTFButton->click();
    EXPECT_TRUE(mtf->isVisible());
    EXPECT_EQ(mtf->SagittalMTF10[1], f->SagittalMTF10(1));
    EXPECT_LT(mtf->MeridionalMTF30[1], 1);
    mtf->hide();
    f->DefocusScrollBar->setValue(0);
    EXPECT_NEAR(f->MeridionalMTF30(1), 1, 1e-12);  // back in focus: a point
}

TEST_F(SpotWindow, WrongObjectKindShowsItsMessage) {
    auto s = testsys::Singlet(MergeSystem());
    UseSystem(*s);
    {
        test::DialogScript dialogs;
        f->SpotButton3->click();
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0], "物点が無限遠です。");
        EXPECT_EQ(dialogs.Shown()[0].caption, "注意");
    }
    s->ObjectDistance = -300;
    UseSystem(*s);
    EXPECT_EQ(f->Edit3->text(), "-300");
    {
        test::DialogScript dialogs;
        f->SpotButton2->click();
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        EXPECT_EQ(dialogs.Messages()[0], "物点が有限距離です、有限物点のページで計算してください。");
        EXPECT_EQ(dialogs.Shown()[0].caption, "注意");
        EXPECT_TRUE(dialogs.Errors().empty());
    }
    testsys::Paraxial(CurrentSystem(), MergeSystem());
    {
        test::DialogScript dialogs;
        dialogs.AnswerText("2");
        f->Button3->click();  // ObjectPointY
        EXPECT_EQ(f->Edit5->text(), "2");
        f->SpotButton3->click();
        EXPECT_TRUE(dialogs.Messages().empty());
        EXPECT_FALSE(f->Edit11->text().isEmpty());
        EXPECT_LT(f->SpotY(1, 0, f->Data->CentreRay()), -0.2);
    }
    f->ObjectPointY = 0;
}

TEST_F(SpotWindow, ObjectDistanceInputReachesTheModelAndTheLayoutViews) {
    UseSystem(*testsys::Singlet(MergeSystem()));
    test::DialogScript dialogs;
    dialogs.AnswerText("-250");
    f->Button1->click();
    EXPECT_EQ(dialogs.Shown()[0].caption, "ObjectDistanceInput");
    EXPECT_EQ(dialogs.Shown()[0].text, "Object distance");
    EXPECT_EQ(CurrentSystem().ObjectDistance, -250);
    EXPECT_EQ(f->Edit3->text(), "-250");
    // The paraxial trace that follows moves the image plane and tells this window.
    EXPECT_GT(CurrentSystem().ImageDistance, CurrentSystem().BackFocus[0] - 1e-9);
    EXPECT_EQ(f->Edit15->text().toStdString(), FloatToStr(CurrentSystem().ImageDistance));
    EXPECT_EQ(Windows().PlanForm->GetObjectPoint().x, -250);
    EXPECT_EQ(Windows().D3Vew->GetObjectPoint().x, -250);
    dialogs.AnswerText("-1e20");  // beyond -1e10: an object at infinity
    f->Button1->click();
    EXPECT_EQ(CurrentSystem().ObjectDistance, -1e100L);
    EXPECT_EQ(f->Edit3->text(), "INFINITY");
    dialogs.AnswerText("far");
    f->Button1->click();
    EXPECT_EQ(dialogs.Errors().size(), 1u);  // not a number: the conversion error, nothing changed
    EXPECT_EQ(CurrentSystem().ObjectDistance, -1e100L);
}

TEST_F(SpotWindow, RayCountAndScaleInputs) {
    UseSystem(*testsys::Singlet(MergeSystem()));
    f->SpotComboBox->setCurrentText("961");
    EXPECT_EQ(f->GridSide(), 31);
    f->ScaleScrollBar2->setValue(50);
    EXPECT_EQ(f->ScaleScrollBar->value(), 50);
    EXPECT_EQ(f->ScaleEdit->text(), "0.05");
    f->ScaleEdit2->setText("abc");
    emit f->ScaleEdit2->returnPressed();  // not a number: ignored
    EXPECT_EQ(f->SpotScale, 0.05L);
    test::DialogScript dialogs;
    dialogs.AnswerText("48.5");
    f->FocusButton->click();
    EXPECT_EQ(CurrentSystem().ImageDistance, 48.5L);
    EXPECT_EQ(f->Edit15->text(), "48.5");
    EXPECT_EQ(dialogs.Shown()[0].text, "焦点面位置は？");
    EXPECT_TRUE(dialogs.Errors().empty());
}

}  // namespace
