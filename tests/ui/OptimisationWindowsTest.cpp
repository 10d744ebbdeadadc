// The correction window and the spot optimisation window driven offscreen: buttons,
// grid edits and spin buttons as a user works them, with the current system checked
// after each command.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesignWindowSupport.h"
#include "DialogScript.h"
#include "analysis/ParAxialDataForm.h"
#include "analysis/SpotDiagram.h"
#include "analysis/SpotForm.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "design/LSMForm.h"
#include "design/SPCForm.h"
#include "design/SpotOptimisation.h"
#include "model/LensDataFile.h"
#include "platform/Format.h"
#include "trace/Paraxial.h"
#include "widgets/Colors.h"
#include "widgets/SpinEdit.h"
#include "widgets/StringGrid.h"

using namespace velm;
using velm::test::Curvatures;
using velm::test::DialogScript;
using velm::test::Example;
using velm::test::Open;

namespace {

// RMS spot radius of the current system (fields 1..3 at `angle`, 9 x 9 rays).
Real RmsSpot(Real angle) {
    auto spots = std::make_unique<TSpotData>();
    spots->GridSide = 9;
    spots->SpotAngle = angle;
    EXPECT_TRUE(ComputeSpots(CurrentSystem(), MergeSystem(), *spots));
    return SpotRmsRadius(*spots, CurrentSystem().LastLine);
}

bool IsRed(const QPushButton* b) { return CaptionColor(b) == clr::Red; }

TEST(OptimisationWindows, MenuItemsAndDefaults) {
    TFormVELM& main = *Windows().FormVELM;
    TLSMForm& lsm = *Windows().LSMForm;
    TSPCForm& spc = *Windows().SPCForm;
    ASSERT_TRUE(main.N27->isEnabled());
    ASSERT_TRUE(main.N28->isEnabled());
    main.N27->trigger();
    EXPECT_TRUE(lsm.isVisible());
    main.N28->trigger();
    EXPECT_TRUE(spc.isVisible());
    Windows().SpotForm->OptButton->click();
    EXPECT_TRUE(spc.isVisible());

    lsm.FormCreate();
    EXPECT_EQ(lsm.Edit3->text(), "0.1");
    EXPECT_EQ(lsm.Edit4->text(), "0");
    EXPECT_EQ(lsm.Edit5->text(), "1");
    EXPECT_EQ(lsm.SpinEdit1->Value(), 10);
    EXPECT_TRUE(lsm.RadioButton3->isChecked());  // "減衰最小二乗法"

    spc.FormCreate();
    EXPECT_EQ(spc.Edit1->text(), "1E-006");
    EXPECT_EQ(spc.Edit2->text(), "0");
    EXPECT_EQ(spc.Edit3->text(), "0");
    for (int k : {0, 3, 9}) EXPECT_EQ(spc.WeightEdits[k]->text(), "1");
    EXPECT_EQ(spc.SpinEdit1->Value(), 1);
    EXPECT_TRUE(spc.RadioButton3->isChecked());
    EXPECT_EQ(spc.SpinEdit2->Value(), 9);
    EXPECT_EQ(spc.Label8->text(), ":0");
    EXPECT_EQ(spc.Memo1->toPlainText().count('\n'), 10);

    // K chooses the memo lines and the fields shown; the spot weight always shows.
    spc.SpinEdit2->SimulateArrow(-7);
    EXPECT_EQ(spc.Memo1->toPlainText(), "スポットダイヤグラム\n焦点距離\nバックフォーカス\n");
    EXPECT_FALSE(spc.Edit3->isHidden());
    EXPECT_FALSE(spc.Edit4->isHidden());
    EXPECT_TRUE(spc.WeightEdits[3]->isHidden());
    EXPECT_FALSE(spc.WeightEdits[0]->isHidden());
    spc.SpinEdit2->SimulateArrow(-2);
    EXPECT_TRUE(spc.Edit3->isHidden());

    // Spin buttons.
    spc.SpinButton1->SimulateUp();
    EXPECT_EQ(spc.Edit1->text(), "2E-006");
    spc.SpinButton2->SimulateUp();
    EXPECT_EQ(spc.Edit2->text(), "1e+1");
    spc.SpinButton2->SimulateUp();
    EXPECT_EQ(spc.Edit2->text(), "1.0E+02");
    spc.SpinEdit3->SimulateArrow(10);
    spc.SpinButton3->SimulateUp();
    EXPECT_EQ(spc.Label8->text(), ":10.1");
    EXPECT_EQ(spc.Optimisation->FieldAngle, 10.1);
    spc.WeightSpinButtons[5]->SimulateDown();
    EXPECT_EQ(spc.WeightEdits[5]->text(), "0.9");
    spc.SpinButton4->SimulateDown();
    EXPECT_EQ(spc.Edit3->text(), "-1");
    EXPECT_EQ(spc.Edit2->text(), "1.0E+02");  // the other buttons leave the damping text alone

    lsm.SpinButton1->SimulateUp();
    EXPECT_EQ(lsm.Edit3->text(), "0.2");
    lsm.SpinButton2->SimulateUp();
    EXPECT_EQ(lsm.Edit4->text(), "1E+1");
    lsm.SpinButton3->SimulateDown();
    EXPECT_EQ(lsm.Edit5->text(), "0.9");
    EXPECT_EQ(lsm.Correction->FieldAngle, 0.9L);
    lsm.Edit5->setText("2.5");  // typed: the angle follows the text
    emit lsm.Edit5->textEdited("2.5");
    EXPECT_EQ(lsm.Correction->FieldAngle, 2.5L);
    lsm.SpinButton3->SimulateUp();
    EXPECT_EQ(lsm.Edit5->text(), "3.5");
    lsm.FormCreate();
    spc.FormCreate();
}

TEST(OptimisationWindows, CorrectionWindowWorksItsGrid) {
    DialogScript dialogs;
    TLSMForm& f = *Windows().LSMForm;
    Open(Example("cooke-triplet.lns"));
    StringGrid* g = f.StringGrid1;
    EXPECT_EQ(g->CellText(0, 2), "");  // cleared by the file open

    f.Button1->click();
    const int n = 6;
    EXPECT_EQ(f.Edit1->text(), "14");
    EXPECT_EQ(f.Edit2->text(), "6");
    EXPECT_EQ(g->CellText(0, 2), "全系");
    EXPECT_EQ(g->CellText(4, 0), "焦点距離");
    EXPECT_EQ(g->CellText(2, 3), G(CurrentSystem().Surface(1).Curvature, 5, 3));
    EXPECT_EQ(g->CellText(4, n + 5), "1");
    EXPECT_EQ(f.Caption(), "Correction/" + std::string("Cooke triplet f50 F4"));

    // A weight edit asks for "ウェイト確定"; a flag edit for "曲率固定面確定", which Enter runs.
    g->SimulateEdit(9, n + 5, "0.5");
    EXPECT_TRUE(IsRed(f.Button2));
    EXPECT_EQ(g->TextColor(), ColorFromBGR(clr::Navy));
    f.Button2->click();
    EXPECT_FALSE(IsRed(f.Button2));
    EXPECT_EQ(f.Correction->Weights[9], 0.5);
    g->SimulateEdit(1, 4, "0");
    EXPECT_TRUE(IsRed(f.Button3));
    g->SimulateEnter();
    EXPECT_FALSE(IsRed(f.Button3));
    EXPECT_EQ(f.Correction->FixedFlags[2], 0);
    f.Button1->click();  // the flags act at the next build
    EXPECT_EQ(g->CellText(1, 4), "0");
    EXPECT_EQ(g->CellText(3, 4), "0");

    // A wanted change of focal length typed into the table is used as typed.
    g->SimulateEdit(4, n + 4, "0.25");
    f.Button4->click();
    EXPECT_EQ(g->CellText(4, n + 6), "0.25");
    EXPECT_TRUE(IsRed(f.Button7));
    EXPECT_EQ(g->CellText(18, 0), "メリット");
    EXPECT_NE(g->CellText(19, 3), "");
    const std::vector<Real> before = Curvatures();
    f.CheckBox1->setChecked(true);  // "スポット図同期": the spot diagram follows the rewrite
    Windows().SpotForm->Edit7->clear();
    f.Button7->click();
    f.CheckBox1->setChecked(false);
    EXPECT_FALSE(IsRed(f.Button7));
    EXPECT_FALSE(Windows().SpotForm->Edit7->text().isEmpty());
    const std::vector<Real> after = Curvatures();
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(FloatToStr(after[1]), FloatToStr(before[1]));  // the fixed surface
    // "前のデータ"; the data editor takes the data back in as it shows them (15 digits).
    f.Button8->click();
    for (int i = 0; i < n; ++i) EXPECT_EQ(FloatToStr(Curvatures()[i]), FloatToStr(before[i]));
    EXPECT_TRUE(dialogs.Errors().empty());
}

// "繰返し" with a count of 3 and "ＱＲ分解": three build, QR solve and rewrite cycles, the
// same as three cycles of the core on a copy; "前のデータ" then goes back one cycle only.
TEST(OptimisationWindows, CorrectionRepeatRunsTheChosenSolveCountTimes) {
    DialogScript dialogs;
    TLSMForm& f = *Windows().LSMForm;
    Open(Example("cooke-triplet.lns"));
    f.FormCreate();
    auto curvatures = [](const TOptSystem& s) {
        std::vector<Real> c;
        for (int i = 1; i <= s.GetSurfaceCount(); ++i) c.push_back(s.Surface(i).Curvature);
        return c;
    };
    auto copy = std::make_unique<TOptSystem>();
    auto scratch = std::make_unique<TOptSystem>();
    copy->Assign(CurrentSystem());
    TLeastSquaresCorrection core;
    std::vector<Real> beforeThird;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        beforeThird = curvatures(*copy);
        ASSERT_TRUE(core.Cycle(SolveMethod::QR, *copy, *scratch));
    }

    f.SpinEdit1->SetValue(3);
    f.RadioButton2->setChecked(true);
    f.Button11->click();
    f.SpinEdit1->SetValue(10);
    f.RadioButton1->setChecked(true);
    EXPECT_TRUE(dialogs.Errors().empty());
    auto expectNear = [](const std::vector<Real>& got, const std::vector<Real>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], std::fabs(want[i]) * 1e-9L) << i;
    };
    expectNear(Curvatures(), curvatures(*copy));
    EXPECT_EQ(f.StringGrid1->CellText(19, 3), G(f.Correction->Solution[0], 4, 2));  // QR's four digits
    f.Button8->click();
    expectNear(Curvatures(), beforeThird);
}

TEST(OptimisationWindows, CorrectionOfAFlatSurfaceIsIndeterminate) {
    DialogScript dialogs;
    TLSMForm& f = *Windows().LSMForm;
    Open(Example("singlet.lns"));
    const std::vector<Real> before = Curvatures();
    f.Button1->click();
    f.Button5->click();  // QR
    f.Button7->click();
    f.RadioButton1->setChecked(true);
    f.Button11->click();  // repeat: stops at the first indeterminate solve
    // The message names the flat surface and the ways out.
    const std::string message = "不定です。面2は平面(曲率0)なので曲率の増分が0になり、変化がありません。"
                                "この面の曲率を0でない値にするか、減衰最小二乗法を選んで下さい。";
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>({message, message}));
    EXPECT_EQ(Curvatures(), before);
}

// The disturbed Cooke triplet: ten cycles with focal length and back focus held halve
// the spot of the spot diagram's first three field points.
TEST(OptimisationWindows, SpotOptimisationHalvesTheSpotOfADisturbedTriplet) {
    DialogScript dialogs;
    const std::string path = (std::filesystem::temp_directory_path() / "velm_disturbed_triplet.lns").string();
    {
        TOptSystem sys;
        LoadLensDataFile(Example("cooke-triplet.lns"), sys);
        const Real factor[6] = {0.97L, 1.03L, 1.03L, 0.97L, 0.97L, 1.03L};
        for (int i = 1; i <= 6; ++i) sys.Surface(i).SetCurvatureValue(sys.Surface(i).Curvature * factor[i - 1]);
        SaveLensDataFile(path, sys);
    }
    Open(path);
    std::filesystem::remove(path);
    TSpotForm& spot = *Windows().SpotForm;
    TSPCForm& f = *Windows().SPCForm;
    spot.InputAngleSE->SetValue(10);
    f.SpinEdit3->SetValue(10);
    f.SpinEdit2->SetValue(2);
    f.SpinEdit1->SetValue(10);
    f.RadioButton1->setChecked(true);
    EXPECT_EQ(f.StringGrid1->CellText(0, 6), "6　面");  // set by the file open
    EXPECT_EQ(f.StringGrid1->ColCount(), 729);

    const Real rms0 = RmsSpot(10), focal0 = CurrentSystem().FocalLength[0];
    f.Button2->click();
    EXPECT_TRUE(dialogs.Errors().empty());
    EXPECT_TRUE(dialogs.Messages().empty());
    EXPECT_LT(RmsSpot(10), rms0 / 2);
    EXPECT_NEAR(CurrentSystem().FocalLength[0], focal0, focal0 * 0.01L);
    EXPECT_EQ(spot.GridSide(), 15);  // the spot diagram was redrawn with its own grid
    EXPECT_EQ(CurrentSystem().ImageDistance, CurrentSystem().BackFocus[0]);

    // "FIX" by a double click; the fixed surface keeps its curvature (as the editor shows it).
    f.StringGrid1->SimulateClick(2, 3);
    f.StringGrid1->SimulateDblClick(2, 3);
    EXPECT_EQ(f.StringGrid1->CellText(2, 3), "FIX");
    EXPECT_TRUE(f.Optimisation->FixedFlags[3]);
    const std::vector<Real> before = Curvatures();
    f.SpinEdit1->SetValue(1);
    f.CheckBox1->setChecked(true);
    f.Button2->click();
    const std::vector<Real> after = Curvatures();
    EXPECT_EQ(FloatToStr(after[2]), FloatToStr(before[2]));
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(f.StringGrid1->CellText(1, 0), "1");  // the equations in the grid
    EXPECT_EQ(f.StringGrid1->CellText(0, 6), "6");
    f.CheckBox1->setChecked(false);
    f.Button1->click();
    EXPECT_EQ(f.StringGrid1->CellText(2, 3), "FIX");
    f.StringGrid1->SimulateDblClick(2, 3);
    EXPECT_EQ(f.StringGrid1->CellText(2, 3), "");
    EXPECT_FALSE(f.Optimisation->FixedFlags[3]);
}

TEST(OptimisationWindows, SpotOptimisationOfAFlatSurfaceIsIndeterminate) {
    DialogScript dialogs;
    Open(Example("singlet.lns"));
    TSPCForm& f = *Windows().SPCForm;
    f.FormCreate();
    f.RadioButton1->setChecked(true);
    const std::vector<Real> before = Curvatures();
    f.Button2->click();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>({"不定です。面2は平面(曲率0)なので曲率の増分が0になり、変化がありません。"
                                                            "この面をFIXにするか、減衰最小二乗法を選んで下さい。"}));
    EXPECT_EQ(Curvatures(), before);
}

}  // namespace
