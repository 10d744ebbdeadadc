// "縦収差ベンディング" (TBendingForm2) and the longitudinal change table (TBendAbeForm)
// driven through their controls.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <memory>

#include "BendingWindowFixture.h"
#include "design/BendAbeForm.h"
#include "design/BendingForm.h"
#include "design/BendingForm2.h"
#include "design/CoefficientBending.h"
#include "design/LSMForm.h"
#include "design/SPCForm.h"
#include "widgets/StringGrid.h"
#include "trace/Paraxial.h"
#include "widgets/Form.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"

using namespace velm;
using velm::test::G4;
namespace fs = std::filesystem;

namespace {

class LongitudinalBendingWindowTest : public velm::test::BendingWindowTest {
protected:
    TBendingForm2* bending2 = Windows().BendingForm2;
    TBendAbeForm* bendAbe = Windows().BendAbeForm;
    void SetUp() override {
        ASSERT_NE(bending2, nullptr);
        ASSERT_NE(bendAbe, nullptr);
        BendingWindowTest::SetUp();
    }
    void TearDown() override {
        bending2->hide();
        bendAbe->hide();
        BendingWindowTest::TearDown();
    }
};

TEST_F(LongitudinalBendingWindowTest, LongitudinalWindowLimitsForOneSurface) {
    bending2->FormCreate();
    bending2->ShowForm();
    EXPECT_EQ(bending2->SpinEdit1->MaxValue(), 2);
    EXPECT_EQ(bending2->SpinEdit3->MinValue(), 0) << "the object space can be chosen";
    EXPECT_EQ(bending2->SpinEdit3->MaxValue(), 1);
    EXPECT_EQ(bending2->Caption(), "ベンディング/OptName");
    EXPECT_EQ(bending2->Button5->isEnabled(), Windows().LSMForm != nullptr);
    EXPECT_EQ(bending2->Button6->isEnabled(), Windows().SPCForm != nullptr);
}

TEST_F(LongitudinalBendingWindowTest, BendingScrollEvaluatesAndConfirmSnapsBack) {
    OpenExample("cooke-triplet.lns");
    auto original = std::make_unique<TOptSystem>();
    original->Assign(CurrentSystem());
    Windows().FormVELM->N19Click();
    ASSERT_TRUE(bending2->isVisible());
    EXPECT_EQ(bending2->SpinEdit1->MaxValue(), 6);
    bending2->SpinEdit1->SetValue(3);
    bending2->SpinEdit2->SetValue(4);
    EXPECT_EQ(bending2->Edit1->text().toStdString(), G4(original->Surface(3).Curvature));

    // Rate 0 ("表示"): the current system's own curves and first-order values.
    bending2->Button1->click();
    {
        TOptSystem ref, scratch;
        ref.Assign(*original);
        ASSERT_TRUE(ComputeParaxial(ref, scratch));
        EXPECT_EQ(bending2->Edit10->text().toStdString(), G4(ref.FocalLength[0]));
        EXPECT_EQ(bending2->Edit11->text().toStdString(), G4(ref.BackFocus[0]));
    }
    EXPECT_EQ(bending2->WorkSystem->Surface(3).Curvature, original->Surface(3).Curvature);
    EXPECT_EQ(bending2->WorkSystem->Surface(4).Curvature, original->Surface(4).Curvature);

    bending2->ScrollBar1->setValue(100);  // +5 %
    EXPECT_EQ(bending2->Edit3->text(), "5％");
    EXPECT_EQ(CaptionColor(bending2->Button2), clr::Red);
    const Real c3 = original->Surface(3).Curvature;
    EXPECT_NEAR(bending2->NewBaseCurvature, c3 + std::fabs(c3) * 0.05L, 1e-15L);
    EXPECT_EQ(bending2->Edit1->text().toStdString(), G4(bending2->NewBaseCurvature));
    EXPECT_EQ(CurrentSystem().Surface(3).Curvature, c3) << "not confirmed yet";

    // Plots: grey ground, the d line in yellow (RGB FFFF00) and the sine condition in white.
    bending2->PaintBox1->resize(200, 360);
    std::set<uint32_t> colours = Colours(bending2->PaintBox1->RenderToImage());
    EXPECT_TRUE(colours.count(clr::Gray));
    EXPECT_TRUE(colours.count(clr::Silver));
    EXPECT_TRUE(colours.count(clr::Yellow));
    EXPECT_TRUE(colours.count(clr::White));

    bending2->Button2->click();
    EXPECT_TRUE(dialogs.Errors().empty());
    EXPECT_NEAR(CurrentSystem().Surface(3).Curvature, c3 + std::fabs(c3) * 0.05L, 1e-14L);
    EXPECT_EQ(bending2->ScrollBar1->value(), 0);
    EXPECT_EQ(bending2->Edit3->text(), "0");
    EXPECT_EQ(CaptionColor(bending2->Button2), clr::Black);

    // "光路図連動": every move is confirmed at once and the bar returns to 0.
    bending2->CheckBox1->setChecked(true);
    const Real before = CurrentSystem().Surface(3).Curvature;
    bending2->ScrollBar1->setValue(-40);
    EXPECT_LT(CurrentSystem().Surface(3).Curvature, before);
    EXPECT_EQ(bending2->ScrollBar1->value(), 0);
    EXPECT_EQ(CaptionColor(bending2->Button2), clr::Black);
    bending2->CheckBox1->setChecked(false);
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(LongitudinalBendingWindowTest, SpacingScrollScalesOneThickness) {
    OpenExample("cooke-triplet.lns");
    const Real t2 = CurrentSystem().Medium(2).Thickness;
    bending2->ShowForm();
    bending2->SpinEdit3->SetValue(2);
    EXPECT_EQ(bending2->Edit4->text().toStdString(), G4(t2));
    bending2->ScrollBar2->setValue(250);
    EXPECT_EQ(bending2->Edit5->text(), "25％");
    EXPECT_EQ(bending2->Edit4->text().toStdString(), G4(t2 * 0.25L + t2));
    EXPECT_EQ(CaptionColor(bending2->Button4), clr::Red);
    bending2->Button4->click();
    EXPECT_EQ(FloatToStr(CurrentSystem().Medium(2).Thickness), FloatToStr(t2 * 0.25L + t2));
    EXPECT_EQ(bending2->ScrollBar2->value(), 0);
    EXPECT_EQ(bending2->Edit5->text(), "0");
    EXPECT_EQ(CaptionColor(bending2->Button4), clr::Black);
}

TEST_F(LongitudinalBendingWindowTest, IncidenceAngleTenths) {
    bending2->SpinEdit4->SetValue(0);
    while (bending2->FieldAngleTenths > 0) bending2->SpinButton1->SimulateDown();
    for (int k = 0; k < 12; ++k) bending2->SpinButton1->SimulateUp();
    EXPECT_EQ(bending2->Edit6->text(), "0.9");
    bending2->SpinEdit4->SetValue(12);
    EXPECT_EQ(bending2->FieldAngle, 12.9L) << "changing the degrees keeps the tenths";
    bending2->SpinButton1->SimulateDown();
    EXPECT_EQ(bending2->Edit6->text(), "0.8");
    for (int k = 0; k < 12; ++k) bending2->SpinButton1->SimulateDown();
    EXPECT_EQ(bending2->Edit6->text(), "0");
    EXPECT_EQ(bending2->FieldAngle, 12);
    bending2->SpinEdit4->SetValue(0);
}

// A glass plate has no focus: the paraxial trace fails once with its message, and the
// readouts and the coefficient table mark the values they do not have.
TEST_F(LongitudinalBendingWindowTest, AFailedParaxialTraceLeavesMarkedReadoutsAndTableCells) {
    OpenExample("singlet.lns");
    CurrentSystem().Surface(1).SetCurvatureValue(0);
    CurrentSystem().Surface(2).SetCurvatureValue(0);
    bending2->ShowForm();
    bending2->SpinEdit1->SetValue(1);
    bending2->SpinEdit2->SetValue(2);
    dialogs.Clear();
    bending2->Button1->click();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{ParaxialFailedMessage});
    EXPECT_TRUE(dialogs.Errors().empty());
    EXPECT_EQ(bending2->Edit10->text().toStdString(), MissingValueText);
    EXPECT_EQ(bending2->Edit11->text().toStdString(), MissingValueText);

    TBendingForm* coefficients = Windows().BendingForm;
    coefficients->ShowForm();
    coefficients->SpinEdit1->SetValue(1);
    coefficients->SpinEdit2->SetValue(2);
    dialogs.Clear();
    coefficients->Button1->click();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{ParaxialFailedMessage});
    EXPECT_EQ(coefficients->StringGrid1->CellText(3, 1), MissingValueText);
    EXPECT_EQ(coefficients->StringGrid1->CellText(1, 6), "0") << "the curvatures are known";
    coefficients->hide();
}

// ---------------------------------------------------------------- TBendAbeForm

TEST_F(LongitudinalBendingWindowTest, LongitudinalChangeTableUsesTheBendingWindowsAngleAndReusesItsWorkbook) {
    OpenExample("cooke-triplet.lns");
    bending2->SpinEdit4->SetValue(15);
    bendAbe->ShowForm();
    bendAbe->SpinEdit1->SetValue(1);
    bendAbe->Button1->click();
    ASSERT_TRUE(dialogs.Errors().empty());
    const QString text = bendAbe->Memo1->toPlainText();
    EXPECT_TRUE(text.startsWith("増分のエディットの設定で各面を変化させ、縦収差を計算した時の変化量\n"
                                "注）\u3000入射角は縦収差ベンディングフォームの入射角\n\n"));
    EXPECT_TRUE(text.contains(QString::fromUtf8(LongitudinalChangeMemoHeader)));
    EXPECT_NE(bendAbe->Caption().find("縦収差ベンディング変化表/"), std::string::npos);
    const float field15 = bendAbe->Table.Changes[MeridionalField][0];

    bendAbe->Button2->click();
    ASSERT_NE(bendAbe->SpreadsheetWorksheet, nullptr);
    const fs::path path = bendAbe->SpreadsheetWorkbook->Path();
    EXPECT_EQ(bendAbe->SpreadsheetWorksheet->Find(6, 1)->Text, "Ｍアス");
    EXPECT_EQ(bendAbe->SpreadsheetWorksheet->Find(1, 7)->Number, 6);

    // A new angle in the bending window changes the next table; the second export goes to
    // the same worksheet and file.
    bending2->SpinEdit4->SetValue(5);
    bendAbe->Button1->click();
    EXPECT_NE(bendAbe->Table.Changes[MeridionalField][0], field15);
    const SpreadsheetSheet* sheet = bendAbe->SpreadsheetWorksheet;
    bendAbe->Button2->click();
    EXPECT_EQ(bendAbe->SpreadsheetWorksheet, sheet);
    EXPECT_EQ(bendAbe->SpreadsheetWorkbook->Path(), path);
    EXPECT_EQ(sheet->Find(6, 2)->Number, static_cast<double>(bendAbe->Table.Changes[MeridionalField][1]));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], path);
    bending2->SpinEdit4->SetValue(0);
}

TEST_F(LongitudinalBendingWindowTest, MenuItemShowsTheWindowAndItsButtonTheChangeTable) {
    EXPECT_TRUE(Windows().FormVELM->N19->isEnabled());
    Windows().FormVELM->N19->trigger();
    EXPECT_TRUE(bending2->isVisible());
    bending2->Button7->click();
    EXPECT_TRUE(bendAbe->isVisible());
    // "変化表" and "スポットによる最適化" show the correction windows.
    ASSERT_TRUE(bending2->Button5->isEnabled() && bending2->Button6->isEnabled());
    bending2->Button5->click();
    bending2->Button6->click();
    EXPECT_TRUE(Windows().LSMForm->isVisible());
    EXPECT_TRUE(Windows().SPCForm->isVisible());
    Windows().LSMForm->hide();
    Windows().SPCForm->hide();
}

}  // namespace
