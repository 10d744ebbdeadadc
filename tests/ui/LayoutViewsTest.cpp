// The plan view and the wire-frame view, driven through their controls and checked on
// the pixels of their paint boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>

#include "DialogScript.h"
#include "app/MainWindow.h"
#include "app/RefreshChain.h"
#include "app/Registry.h"
#include "drawing/D3Vew.h"
#include "drawing/PlanForm.h"
#include "model/LensDataFile.h"
#include "model/OptSystem.h"
#include "trace/Paraxial.h"
#include "widgets/Colors.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"

using namespace velm;

namespace {

uint32_t Pixel(const QImage& image, int x, int y) { return BGRFromColor(QColor(image.pixel(x, y))); }

int CountColour(const QImage& image, uint32_t bgr) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += Pixel(image, x, y) == bgr;
    return n;
}

void SetIndex(TOptSystem& sys, int medium, Real n) {
    for (int l = 0; l < 10; ++l) sys.Medium(medium).Index[l] = n;
}

// A new system whose principal points and pupils lie well away from column 0.
TOptSystem& NewSystem(int surfaces) {
    Windows().FormVELM->BitBtn1Click();
    TOptSystem& sys = CurrentSystem();
    sys.SetSurfaceCount(static_cast<uint8_t>(surfaces));
    for (int i = 1; i <= surfaces; ++i) {
        sys.Surface(i).Clear();
        sys.Surface(i).Diameter = 20;
        sys.Medium(i).Clear();
    }
    sys.ImagePrincipal[0] = 60;
    sys.ObjectPrincipal[0] = 70;
    sys.EntrancePupilPos = 80;
    sys.ExitPupilPos = 90;
    sys.BackFocus[0] = 100;
    return sys;
}

// A biconvex singlet of diameter 20 (n = 1.5, 4 thick) with its stop in front.
TOptSystem& Singlet() {
    TOptSystem& sys = NewSystem(2);
    sys.Surface(1).SetCurvatureValue(0.02L);
    sys.Surface(2).SetCurvatureValue(-0.02L);
    sys.Medium(1).Thickness = 4;
    SetIndex(sys, 1, 1.5L);
    sys.EntrancePupilPos = 0;
    sys.BackFocus[0] = 48;
    return sys;
}

class PlanView : public ::testing::Test {
protected:
    void SetUp() override {
        plan = Windows().PlanForm;
        ASSERT_NE(plan, nullptr);
    }
    void TearDown() override { plan->hide(); }
    QImage Render() { return plan->PlanPaintBox->RenderToImage(); }
    TPlanForm* plan = nullptr;
};

class WireFrameView : public ::testing::Test {
protected:
    void SetUp() override {
        view = Windows().D3Vew;
        ASSERT_NE(view, nullptr);
        // Magnification 1 and the origin in the middle, whatever an earlier fit chose.
        view->ScrollBar3->setValue(10);
        view->ScrollBar7->setValue(0);
        view->ScrollBar8->setValue(0);
    }
    void TearDown() override {
        view->CheckBox1->setChecked(false);
        view->hide();
    }
    QImage Render() { return view->D3PaintBox->RenderToImage(); }
    TD3Vew* view = nullptr;
};

}  // namespace

TEST_F(PlanView, FlatSurfaceIsAVerticalLineAtColumnZero) {
    NewSystem(1);
    plan->Initialize();
    plan->Button3->click();
    EXPECT_EQ(plan->GetMagnification(), 1);
    EXPECT_EQ(plan->GetDisplayStart(), 0);
    const int c = plan->GetCentreY();
    EXPECT_EQ(c, plan->PlanPaintBox->height() / 2);
    const QImage image = Render();
    // The silver vertex line towards the image surface starts on the axis row.
    for (int y = c - 10; y <= c + 10; ++y) EXPECT_EQ(Pixel(image, 0, y), y == c ? clr::Silver : clr::White) << y;
    EXPECT_EQ(Pixel(image, 0, c - 11), clr::Gray);
    EXPECT_EQ(Pixel(image, 0, c + 11), clr::Gray);
    EXPECT_EQ(Pixel(image, 1, c - 5), clr::Gray);
    EXPECT_EQ(Pixel(image, 40, c), clr::Silver);  // the axis
    EXPECT_EQ(Pixel(image, 80, c - 10), clr::Blue);  // entrance pupil
    EXPECT_EQ(Pixel(image, 70, c - 10), clr::Red);   // object-side principal point
    EXPECT_EQ(plan->Caption(), "構成図/OptName");
}

TEST_F(PlanView, SingletHasTwoEdgeLinesAndAMirrorNone) {
    TOptSystem& sys = Singlet();
    sys.EntrancePupilPos = 30;
    plan->Initialize();
    plan->ScrollBar2->setValue(500);  // magnification 5: the rim lies 50 rows off the axis
    EXPECT_EQ(plan->Edit2->text(), "5");
    const int c = plan->GetCentreY();
    // Surface 1 ends at column 5 at the top, surface 2 (20 further) at column 15.
    QImage image = Render();
    EXPECT_EQ(Pixel(image, 10, c - 50), clr::White);
    EXPECT_EQ(Pixel(image, 10, c + 50), clr::White);
    EXPECT_EQ(Pixel(image, 10, c - 30), clr::Gray);

    SetIndex(sys, 1, -1);  // a mirror: the space behind surface 1 is traversed backwards
    plan->Button3->click();
    image = Render();
    EXPECT_EQ(Pixel(image, 10, c - 50), clr::Gray);
    EXPECT_EQ(Pixel(image, 10, c + 50), clr::Gray);
}

TEST_F(PlanView, ClickReadsModelCoordinates) {
    NewSystem(1);
    plan->Initialize();
    plan->ScrollBar2->setValue(50);
    plan->ScrollBar1->setValue(30);
    EXPECT_EQ(plan->Edit1->text(), "30");
    EXPECT_EQ(plan->Edit2->text(), "0.5");
    const QPointF at(plan->GetDisplayStart() + 50, plan->GetCentreY() - 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, plan->PlanPaintBox->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plan->PlanPaintBox, &press);
    EXPECT_EQ(plan->Edit3->text(), "100");
    EXPECT_EQ(plan->Edit4->text(), "40");
}

TEST_F(PlanView, AngleTenthsStayWithinRange) {
    NewSystem(1);
    plan->Initialize();
    plan->SpinButton1->SimulateUp();
    plan->SpinButton1->SimulateDown();
    EXPECT_EQ(plan->GetAngleTenths(), 0);
    EXPECT_EQ(plan->Edit5->text(), "0");
    for (int i = 0; i < 12; ++i) plan->SpinButton1->SimulateUp();
    EXPECT_EQ(plan->Edit5->text(), "0.9");
    for (int i = 0; i < 25; ++i) {
        plan->SpinButton1->SimulateDown();
        EXPECT_GE(plan->GetAngleTenths(), -0.9L);
        EXPECT_LE(plan->GetAngleTenths(), 0.9L);
    }
    EXPECT_EQ(plan->Edit5->text(), "-0.9");
    plan->SpinEdit1->SetValue(5);
    EXPECT_NEAR(plan->GetIncidentAngle(), 4.1L, 1e-15L);
    plan->SpinEdit2->SetValue(7);
    EXPECT_EQ(plan->GetRayCount(), 7);
    plan->Initialize();
    EXPECT_EQ(plan->GetIncidentAngle(), 0);
    EXPECT_EQ(plan->Edit5->text(), "0");
}

TEST_F(PlanView, RaysAreDrawnOverThePictureUntilTheNextRedraw) {
    test::DialogScript dialogs;
    Singlet();
    plan->Initialize();
    plan->ScrollBar2->setValue(400);
    plan->ScrollBar1->setValue(150);  // room on the left for the incoming rays
    plan->SpinEdit1->SetValue(3);
    plan->SpinEdit2->SetValue(4);
    plan->Button2->click();
    EXPECT_TRUE(dialogs.Errors().empty());
    const int yellow = CountColour(Render(), clr::Yellow);
    EXPECT_GT(yellow, 500);
    plan->Button3->click();
    EXPECT_EQ(CountColour(Render(), clr::Yellow), 0);
}

TEST_F(PlanView, FiniteObjectPointFollowsTheSetter) {
    TOptSystem& sys = Singlet();
    sys.ObjectDistance = -60;
    FullRefresh();  // the plan view re-initialises with the object point
    EXPECT_EQ(plan->GetObjectPoint().x, -60);
    plan->SetObjectPointX(-80);
    sys.ObjectDistance = -80;
    plan->ScrollBar2->setValue(300);
    plan->ScrollBar1->setValue(300);
    plan->Button2->click();
    // The chief ray comes along the axis from the object, 240 pixels left of surface 1.
    const QImage image = Render();
    const int c = plan->GetCentreY();
    EXPECT_EQ(Pixel(image, 100, c), clr::Yellow);
    EXPECT_EQ(Pixel(image, 30, c), clr::Silver);
}

TEST_F(PlanView, SavesThePictureAsPng) {
    Singlet();
    plan->Initialize();
    plan->Button3->click();
    const std::string path = (std::filesystem::temp_directory_path() / "velm_plan_test.png").string();
    std::filesystem::remove(path);
    {
        test::DialogScript dialogs;
        dialogs.AnswerCancel();
        plan->SavePictureButton->click();
        EXPECT_FALSE(std::filesystem::exists(path));
        dialogs.AnswerText(path);
        plan->SavePictureButton->click();
        ASSERT_EQ(dialogs.ShownOf(DialogKind::SaveFile).size(), 2u);
        EXPECT_TRUE(dialogs.Errors().empty());
    }
    QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), plan->PlanPaintBox->size());
    EXPECT_EQ(Pixel(saved, 0, plan->GetCentreY() - 10 - 0), Pixel(Render(), 0, plan->GetCentreY() - 10));
    std::filesystem::remove(path);
    {
        test::DialogScript dialogs;
        dialogs.AnswerText("/nonexistent-dir/x.png");
        plan->SavePictureButton->click();
        EXPECT_EQ(dialogs.Errors().size(), 1u);
    }
}

TEST_F(PlanView, MenuShowsTheWindow) {
    NewSystem(1);
    ASSERT_TRUE(Windows().FormVELM->N21->isEnabled());
    Windows().FormVELM->N21->trigger();
    EXPECT_TRUE(plan->isVisible());
    EXPECT_EQ(plan->Caption(), "構成図/OptName");
}

TEST_F(WireFrameView, AngleBarsRedrawAtOnce) {
    Singlet();
    view->FormCreate();
    EXPECT_EQ(view->Edit1->text(), "1");
    EXPECT_EQ(view->Edit2->text(), "20");
    EXPECT_EQ(view->Viewport().OriginDepth, 20000);
    EXPECT_EQ(view->Viewport().ProjectionDistance, 2000);
    for (QWidget* hidden : std::initializer_list<QWidget*>{view->ScrollBar1, view->ScrollBar2, view->Edit5, view->Edit6})
        EXPECT_TRUE(hidden->isHidden());
    view->ScrollBar3->setValue(1000);  // magnification 100: 10 pixels a unit at the origin depth
    const QImage before = Render();
    EXPECT_GT(CountColour(before, clr::Blue), 50);
    view->ScrollBar4->setValue(60);
    EXPECT_EQ(view->Edit2->text(), "60");
    EXPECT_NE(Render(), before);
    view->ScrollBar4->setValue(20);
    EXPECT_EQ(Render(), before);
    EXPECT_EQ(view->Caption(), "3DVew/OptName");
}

TEST_F(WireFrameView, OutlineOnlyLeavesTheRims) {
    Singlet();
    view->FormCreate();
    view->ScrollBar3->setValue(1000);
    view->CheckBox1->setChecked(true);
    QImage image = Render();
    EXPECT_EQ(CountColour(image, clr::Blue), 0);
    EXPECT_EQ(CountColour(image, clr::Navy), 0);
    EXPECT_EQ(CountColour(image, clr::Red), 0);
    EXPECT_GT(CountColour(image, clr::Silver), 100);
    view->CheckBox1->setChecked(false);
    image = Render();
    EXPECT_GT(CountColour(image, clr::Blue), 50);
    EXPECT_GT(CountColour(image, clr::Red), 0);
}

TEST_F(WireFrameView, RayCommandsAndTenths) {
    test::DialogScript dialogs;
    Singlet();
    view->FormCreate();
    view->ScrollBar3->setValue(1000);
    view->SpinButton1->SimulateUp();
    EXPECT_EQ(view->Edit7->text(), "0.1");
    view->SpinButton1->SimulateDown();
    EXPECT_EQ(view->GetAngleTenths(), 0);
    view->SpinEdit1->SetValue(2);
    view->Button1->click();
    EXPECT_GT(CountColour(Render(), clr::Yellow), 20);
    view->BitBtn1->click();
    EXPECT_EQ(CountColour(Render(), clr::Yellow), 0);
    view->Button2->click();
    EXPECT_GT(CountColour(Render(), clr::Navy), 20);
    EXPECT_TRUE(dialogs.Errors().empty());
    ASSERT_TRUE(Windows().FormVELM->N31->isEnabled());
}

TEST_F(WireFrameView, OversizeMagnificationReportsTheError) {
    test::DialogScript dialogs;
    TOptSystem& sys = Singlet();
    sys.Surface(1).Diameter = 1e9L;
    view->FormCreate();  // a creation redraw swallows the error
    EXPECT_TRUE(dialogs.Errors().empty());
    view->ScrollBar3->setValue(5000);
    EXPECT_EQ(dialogs.Errors().size(), 1u);
    sys.Surface(1).Diameter = 20;
}

// The double-Gauss example in both views with rays, at a magnification that fills the
// window. Set VELM_PICTURE_DIR to keep the pictures for a look.
TEST(LayoutExample, DoubleGaussInBothViews) {
    test::DialogScript dialogs;
    TOptSystem& sys = CurrentSystem();
    LoadLensDataFile(std::string(VELM_EXAMPLES_DIR) + "/double-gauss.lns", sys);
    FullRefresh();
    // The paraxial trace places the image plane, the principal points and the pupils.
    ASSERT_TRUE(ComputeParaxial(sys, MergeSystem()));
    EXPECT_NEAR(sys.BackFocus[0], 57.52L, 0.01L);
    TPlanForm* plan = Windows().PlanForm;
    TD3Vew* view = Windows().D3Vew;
    plan->ShowForm();
    plan->Button1Click();
    plan->ScrollBar2->setValue(400);
    plan->ScrollBar1->setValue(150);
    plan->SpinEdit2->SetValue(5);
    plan->Button2->click();
    plan->SpinEdit1->SetValue(15);
    plan->Button2->click();
    const QImage planImage = plan->PlanPaintBox->RenderToImage();
    EXPECT_GT(CountColour(planImage, clr::White), 1000);
    EXPECT_GT(CountColour(planImage, clr::Yellow), 3000);

    view->ShowForm();
    view->ScrollBar3->setValue(400);
    view->ScrollBar7->setValue(-250);
    view->SpinEdit1->SetValue(10);
    view->Button1->click();
    view->Button2->click();
    const QImage viewImage = view->D3PaintBox->RenderToImage();
    EXPECT_GT(CountColour(viewImage, clr::Silver), 1000);
    EXPECT_GT(CountColour(viewImage, clr::Yellow), 100);
    EXPECT_TRUE(dialogs.Errors().empty());

    if (const char* dir = std::getenv("VELM_PICTURE_DIR")) {
        planImage.save(QString::fromUtf8(dir) + "/double-gauss-plan.png", "PNG");
        viewImage.save(QString::fromUtf8(dir) + "/double-gauss-3d.png", "PNG");
    }
    plan->hide();
    view->hide();
}
