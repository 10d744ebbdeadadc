// The plan view, the wire frame and the spot diagram follow the current system: every
// edit, paraxial trace, open and new system, once the command has ended.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <string>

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

// Rays of field 1, line d that reached the image plane.
int PassedOnAxis(const TSpotForm& f) {
    int passed = 0;
    for (int j = 1; j <= f.Data->RayCount(); ++j) passed += !IsFailedMark(f.SpotY(1, 0, j));
    return passed;
}

// What velm-cli computes for the same lens, on axis, line d: rays passed and the rms radius.
struct AxisSpot {
    int passed;
    long double rms;
};
AxisSpot CliAxisSpot(const CliCheck& cli, const std::string& file) {
    const auto spot = cli.Run("spot", file)["spots"][0];
    return {static_cast<int>(spot["passed"].number), spot["rmsRef"].number};
}

long double RmsOnAxis(const TSpotForm& f) {
    const int centre = f.Data->CentreRay();
    const Real y0 = f.SpotY(1, 0, centre), z0 = f.SpotZ(1, 0, centre);
    long double sum = 0;
    int n = 0;
    for (int j = 1; j <= f.Data->RayCount(); ++j) {
        const Real y = f.SpotY(1, 0, j), z = f.SpotZ(1, 0, j);
        if (IsFailedMark(y)) continue;
        sum += (y - y0) * (y - y0) + (z - z0) * (z - z0);
        ++n;
    }
    return std::sqrt(sum / n);
}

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

    // An edit: surface 2 moves 10 further from surface 1; the image surface moves with it.
    TUnitedDataForm& united = *Windows().UnitedDataForm;
    united.BitBtn1Click();
    const Real t = CurrentSystem().Medium(1).Thickness;
    united.BasicDataGrid->SimulateEdit(3, 2, std::to_string(static_cast<double>(t + 10)));
    united.BasicDataGrid->SimulateEnter();
    FollowSystemNow();
    EXPECT_EQ(plan.Sections().SectionOffset[plan.Sections().Count].x, imageX + 10);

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

}  // namespace
}  // namespace velm::test
