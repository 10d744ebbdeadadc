// The plan view, the wire frame and the spot diagram follow the current system: every
// edit, paraxial trace, open and new system, once the command has ended.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "AxisSpotCheck.h"
#include "CliCheck.h"
#include "DialogScript.h"
#include "analysis/SpotForm.h"
#include "app/MainWindow.h"
#include "app/RefreshChain.h"
#include "app/Registry.h"
#include "drawing/D3Vew.h"
#include "drawing/PlanForm.h"
#include "editors/UnitedDataForm.h"
#include "model/OptSystem.h"
#include "platform/Sjis.h"
#include "trace/D3Ray.h"
#include "widgets/Colors.h"
#include "widgets/PaintBox.h"
#include "widgets/StringGrid.h"

namespace velm::test {
namespace {

std::string Example(const char* file) { return std::string(VELM_EXAMPLES_DIR) + "/" + file; }

class WindowsFollow : public ::testing::Test {
protected:
    void SetUp() override { main.OpenLensDataFile(Example("cooke-triplet.lns")); }
    void TearDown() override {
        FollowSystemNow();
        for (QWidget* w : std::initializer_list<QWidget*>{Windows().PlanForm, Windows().D3Vew, Windows().SpotForm})
            w->hide();
    }
    TFormVELM& main = *Windows().FormVELM;
    DialogScript dialogs;
};

TEST_F(WindowsFollow, PlanViewAndWireFrameDrawEveryNewSystem) {
    main.N21->trigger();
    main.N31->trigger();
    TPlanForm& plan = *Windows().PlanForm;
    const int32_t imageX = plan.Sections().SectionOffset[plan.Sections().Count].x;
    const size_t wireStrokes = Windows().D3Vew->CurrentPicture().Strokes.size();

    // An edit: surface 2 moves 10 further from surface 1; the image surface moves with it
    // (in picture units, at the view's magnification).
    TUnitedDataForm& united = *Windows().UnitedDataForm;
    united.BitBtn1Click();
    const Real t = CurrentSystem().Medium(1).Thickness;
    united.BasicDataGrid->SimulateEdit(3, 2, std::to_string(static_cast<double>(t + 10)));
    united.BasicDataGrid->SimulateEnter();
    FollowSystemNow();
    EXPECT_NEAR(plan.Sections().SectionOffset[plan.Sections().Count].x, imageX + 10 * plan.GetMagnification(), 1);

    // "新規": one surface, drawn at once.
    main.N20->trigger();
    FollowSystemNow();
    EXPECT_EQ(plan.Sections().Count, 2);
    EXPECT_LT(Windows().D3Vew->CurrentPicture().Strokes.size(), wireStrokes);
    EXPECT_EQ(plan.Caption(), "構成図/OptName");

    // "開く": the double Gauss.
    dialogs.AnswerText(Example("double-gauss.lns"));
    main.Open1->trigger();
    FollowSystemNow();
    EXPECT_EQ(plan.Sections().Count, CurrentSystem().GetSurfaceCount() + 1);
    EXPECT_EQ(Windows().D3Vew->Caption(), "3DVew/" + SjisToUtf8(CurrentSystem().SystemName));
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(WindowsFollow, SpotDiagramShowsTheSpotsOfTheLensJustOpened) {
    CliCheck cli;
    TSpotForm& spot = *Windows().SpotForm;
    main.SpotDiagram1->trigger();
    spot.SpotButton2Click();
    const AxisSpot cooke = CliAxisSpot(cli, Example("cooke-triplet.lns"));
    ASSERT_EQ(PassedOnAxis(spot), cooke.passed);

    dialogs.AnswerText(Example("double-gauss.lns"));
    main.Open1->trigger();
    FollowSystemNow();
    const AxisSpot gauss = CliAxisSpot(cli, Example("double-gauss.lns"));
    EXPECT_EQ(PassedOnAxis(spot), gauss.passed);
    EXPECT_NEAR(RmsOnAxis(spot), gauss.rms, 1e-12L);
    EXPECT_EQ(spot.Caption(), "Spot/" + SjisToUtf8(CurrentSystem().SystemName));

    // An edit and a paraxial trace: the spots follow, on the new image plane.
    TUnitedDataForm& united = *Windows().UnitedDataForm;
    united.BasicDataGrid->SimulateEdit(3, 2, "9");
    united.BitBtn18->click();
    FollowSystemNow();
    const AxisSpot edited = CliAxisSpot(cli, cli.SaveCurrentSystem());
    EXPECT_EQ(PassedOnAxis(spot), edited.passed);
    EXPECT_NEAR(RmsOnAxis(spot), edited.rms, 1e-12L);

    // A hidden window empties its plots: they would show a system no longer there.
    spot.hide();
    united.BasicDataGrid->SimulateEdit(3, 2, "8");
    united.BasicDataGrid->SimulateEnter();
    FollowSystemNow();
    EXPECT_TRUE(spot.Edit7->text().isEmpty());
    EXPECT_TRUE(spot.Edit1->text().isEmpty());
    EXPECT_TRUE(dialogs.Errors().empty());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(WindowsFollow, SpotPlotsAreEmptiedWhenTheObjectNoLongerSuitsThem) {
    TSpotForm& spot = *Windows().SpotForm;
    main.SpotDiagram1->trigger();
    spot.SpotButton2Click();
    ASSERT_FALSE(spot.Edit7->text().isEmpty());
    // A finite object: the nine-field plots cannot be computed; they are emptied, no box.
    TUnitedDataForm& united = *Windows().UnitedDataForm;
    united.BasicDataGrid->SimulateEdit(3, 1, "-500");
    united.BasicDataGrid->SimulateEnter();
    FollowSystemNow();
    EXPECT_TRUE(spot.Edit7->text().isEmpty());
    EXPECT_EQ(spot.FieldImages[0]->RenderToImage().pixel(60, 60), ColorFromBGR(clr::Gray).rgb());
    EXPECT_TRUE(dialogs.Messages().empty());
}

// Opened systems are drawn to fill the views, not at magnification 1 (where the double
// Gauss is some 60 pixels long in the plan view and a few pixels in the wire frame).
struct PixelBounds {
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    void Add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// The whole drawing lies inside the paint box and fills most of it in one direction.
void ExpectFills(const PixelBounds& b, int width, int height, double share) {
    EXPECT_GE(b.left, 0);  // the first vertex is not cut at the left edge
    EXPECT_LE(b.right, width);
    EXPECT_GE(b.top, 0);
    EXPECT_LE(b.bottom, height);
    EXPECT_TRUE(b.right - b.left > share * width || b.bottom - b.top > share * height)
        << b.right - b.left << " x " << b.bottom - b.top << " in " << width << " x " << height;
    // Centred across: as much room on the left as on the right.
    EXPECT_NEAR(b.left, width - b.right, 4);
}

void ExpectViewsFitTheSystem() {
    const TPlanForm& plan = *Windows().PlanForm;
    PixelBounds sections;
    for (int i = 1; i <= plan.Sections().Count; ++i)
        for (int j = 1; j <= 31; ++j) {
            const IntPoint3& p = plan.Sections().SectionPoints[i][j];
            sections.Add(p.x + plan.GetDisplayStart(), plan.GetCentreY() - p.y);
        }
    SCOPED_TRACE("plan view");
    ExpectFills(sections, plan.PlanPaintBox->width(), plan.PlanPaintBox->height(), 0.8);

    const TD3Vew& wire = *Windows().D3Vew;
    PixelBounds frame;
    for (const Stroke& stroke : wire.CurrentPicture().Strokes)
        for (const PixelPoint& p : stroke.Points) frame.Add(p.x, p.y);
    SCOPED_TRACE("wire frame");
    ExpectFills(frame, wire.D3PaintBox->width(), wire.D3PaintBox->height(), 0.6);
}

TEST_F(WindowsFollow, ViewsShowTheWholeOpenedSystemLarge) {
    TPlanForm& plan = *Windows().PlanForm;
    // Opened while the views are hidden: they fit it when shown.
    plan.hide();
    Windows().D3Vew->hide();
    dialogs.AnswerText(Example("double-gauss.lns"));
    main.Open1->trigger();
    main.N21->trigger();
    main.N31->trigger();
    FollowSystemNow();
    EXPECT_GT(plan.GetMagnification(), 2);
    {
        SCOPED_TRACE("opened while hidden");
        ExpectViewsFitTheSystem();
    }

    // The magnification stays the user's: an edit keeps it.
    plan.ScrollBar2->setValue(150);
    TUnitedDataForm& united = *Windows().UnitedDataForm;
    united.BasicDataGrid->SimulateEdit(3, 2, "9");
    united.BasicDataGrid->SimulateEnter();
    FollowSystemNow();
    EXPECT_EQ(plan.GetMagnification(), 1.5);

    // Opened while they are shown: they fit it at once.
    dialogs.AnswerText(Example("cooke-triplet.lns"));
    main.Open1->trigger();
    FollowSystemNow();
    ExpectViewsFitTheSystem();
    EXPECT_TRUE(dialogs.Errors().empty());
}

}  // namespace
}  // namespace velm::test
