// "収差係数ベンディング" (TBendingForm) driven through its controls.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "../core/XlsxReader.h"
#include "BendingWindowFixture.h"
#include "analysis/CoefficientForm.h"
#include "analysis/ParAxialDataForm.h"
#include "design/BendingForm.h"
#include "editors/DataGridForm.h"
#include "trace/Paraxial.h"
#include "trace/ThirdOrder.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"
#include "widgets/StringGrid.h"

using namespace velm;
using velm::test::G4;
namespace fs = std::filesystem;

namespace {

class CoefficientBendingWindowTest : public velm::test::BendingWindowTest {
protected:
    TBendingForm* bending = Windows().BendingForm;
    void SetUp() override {
        ASSERT_NE(bending, nullptr);
        BendingWindowTest::SetUp();
    }
    void TearDown() override {
        bending->hide();
        BendingWindowTest::TearDown();
    }
};

TEST_F(CoefficientBendingWindowTest, CoefficientWindowStartsEmptyAndIgnoresConfirmBeforeACompute) {
    bending->ShowForm();
    EXPECT_EQ(CurrentSystem().GetSurfaceCount(), 1);
    EXPECT_EQ(bending->SpinEdit1->MinValue(), 1);
    EXPECT_EQ(bending->SpinEdit1->MaxValue(), 2);
    EXPECT_EQ(bending->SpinEdit2->MaxValue(), 2);
    const char* labels[] = {"10％", "8％", "6％", "4％", "2％", "0％", "-2％", "-4％", "-6％", "-8％", "-10％"};
    for (int r = 1; r <= 11; ++r) {
        EXPECT_EQ(bending->StringGrid1->CellText(0, r), labels[r - 1]);
        EXPECT_EQ(bending->StringGrid1->CellText(3, r), "0");
    }
    EXPECT_EQ(bending->StringGrid1->CellText(6, 0), "ペッツパ-ル");

    // One surface: compute does nothing.
    bending->Button1->click();
    EXPECT_FALSE(bending->States.Computed);

    // Confirm before any compute would copy an empty system over the current one: it does nothing.
    CurrentSystem().SystemName = "keep";
    bending->StringGrid1->SetCurrent(1, 5);
    bending->Button2->click();
    EXPECT_EQ(CurrentSystem().SystemName, "keep");
    EXPECT_EQ(CurrentSystem().GetSurfaceCount(), 1);
    EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(CoefficientBendingWindowTest, PageSwitchShowsTheButtonsOfThePage) {
    bending->ShowForm();
    bending->PageControl1->setCurrentIndex(2);
    EXPECT_FALSE(bending->Button1->isVisible());
    EXPECT_FALSE(bending->Button2->isVisible());
    EXPECT_TRUE(bending->Button3->isVisible());
    EXPECT_TRUE(bending->Button4->isVisible());
    bending->PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(bending->Button1->isVisible());
    EXPECT_FALSE(bending->Button4->isVisible());
    bending->PageControl1->setCurrentIndex(0);
}

TEST_F(CoefficientBendingWindowTest, BendingTheTripletFrontElementAndConfirming) {
    OpenExample("cooke-triplet.lns");
    auto original = std::make_unique<TOptSystem>();
    original->Assign(CurrentSystem());
    Windows().FormVELM->N18Click();
    EXPECT_TRUE(bending->isVisible());
    EXPECT_EQ(bending->SpinEdit1->MaxValue(), 6);
    bending->SpinEdit1->SetValue(1);
    bending->SpinEdit2->SetValue(2);
    bending->SpinEdit3->SetValue(4);
    bending->Button1->click();
    ASSERT_TRUE(bending->States.Computed);
    EXPECT_TRUE(dialogs.Messages().empty());

    // The unbent totals are the totals of the coefficient table of the system.
    {
        TOptSystem sys, scratch;
        sys.Assign(*original);
        ASSERT_TRUE(ComputeParaxial(sys, scratch));
        auto t = std::make_unique<ThirdOrderTables>();
        ThirdOrderCoefficients(sys, *t);
        const int s = sys.GetSurfaceCount() + 1;
        const Real totals[] = {t->Mono[s][1], t->Mono[s][2],   t->Mono[s][3],   t->Mono[s][4],
                               t->Mono[s][5], t->Chroma[s][1], t->Chroma[s][2], t->Mono[s][7]};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(bending->States.BendTotals[k][0], static_cast<float>(totals[k]));
    }
    // Row 5 is +4 %; its spherical aberration column shows the change from the unbent state.
    EXPECT_EQ(bending->StringGrid1->CellText(0, 5), "4％");
    EXPECT_EQ(bending->StringGrid1->CellText(3, 5),
              G4(static_cast<Real>(bending->States.BendTotals[SeriesSpherical][1]) -
                 bending->States.BendTotals[SeriesSpherical][0]));
    EXPECT_EQ(bending->StringGrid1->CellText(1, 6), G4(original->Surface(1).Curvature));

    bending->StringGrid1->SetCurrent(1, 5);
    bending->Button2->click();
    EXPECT_TRUE(dialogs.Errors().empty());
    const Real c1 = original->Surface(1).Curvature, c2 = original->Surface(2).Curvature;
    EXPECT_NEAR(CurrentSystem().Surface(1).Curvature, c1 * 1.04L, 1e-15L);
    EXPECT_NEAR(CurrentSystem().Surface(2).Curvature, c2 + c1 * 0.04L, 1e-15L);
    // The bent surfaces hold the state's curvatures exactly, and the surfaces that were not
    // bent keep their radii and curvatures as they were: nothing went through the 15-digit
    // text of the editor on its way back, so a radius of 86.759 still reads 86.759.
    EXPECT_EQ(CurrentSystem().Surface(1).Curvature, bending->States.BaseCurvature[BendStateOfRow(5)]);
    EXPECT_EQ(CurrentSystem().Surface(2).Curvature, bending->States.OppositeCurvature[BendStateOfRow(5)]);
    for (int i = 3; i <= 6; ++i) {
        EXPECT_EQ(CurrentSystem().Surface(i).Radius, original->Surface(i).Radius) << i;
        EXPECT_EQ(CurrentSystem().Surface(i).Curvature, original->Surface(i).Curvature) << i;
    }
    Windows().DataGridForm->BitBtn1Click();
    for (int i = 3; i <= 6; ++i)
        EXPECT_EQ(Windows().DataGridForm->DataGrid->CellText(1, i + 1), FloatToStr(original->Surface(i).Radius)) << i;

    // The coefficient window, traced and computed on the confirmed system, holds the totals
    // of the +4 % state.
    TCoefficientForm* coefficients = Windows().CoefficientForm;
    Windows().ParAxialDataForm->BitBtn1->click();
    coefficients->BitBtn1->click();
    ASSERT_TRUE(dialogs.Errors().empty());
    const int total = CurrentSystem().GetSurfaceCount() + 1;
    const Real shown[] = {coefficients->Tables.Mono[total][1],   coefficients->Tables.Mono[total][2],
                          coefficients->Tables.Mono[total][3],   coefficients->Tables.Mono[total][4],
                          coefficients->Tables.Mono[total][5],   coefficients->Tables.Chroma[total][1],
                          coefficients->Tables.Chroma[total][2], coefficients->Tables.Mono[total][7]};
    for (int k = 0; k < CoefficientSeriesCount; ++k) {
        const float bent = bending->States.BendTotals[k][BendStateOfRow(5)];
        EXPECT_NEAR(double(shown[k]), double(bent), 1e-6 * std::max(1.0, std::fabs(double(bent)))) << "series " << k;
    }

    // The same curvatures typed into the basic data editor give the same system.
    auto confirmed = std::make_unique<TOptSystem>();
    confirmed->Assign(CurrentSystem());
    OpenExample("cooke-triplet.lns");
    auto* editor = Windows().DataGridForm;
    editor->BitBtn2Click();
    editor->DataGrid->SimulateEdit(1, 2, FloatToStr(c1 + c1 * 0.04L));
    editor->DataGrid->SimulateEdit(1, 3, FloatToStr(c2 + c1 * 0.04L));
    editor->BitBtn3Click();
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(FloatToStr(CurrentSystem().Surface(i).Curvature), FloatToStr(confirmed->Surface(i).Curvature)) << i;
        EXPECT_NEAR(CurrentSystem().Surface(i).Radius, confirmed->Surface(i).Radius,
                    1e-14L * std::fabs(confirmed->Surface(i).Radius)) << i;
    }
}

TEST_F(CoefficientBendingWindowTest, GraphDrawsTheTickedSeriesInTheirColours) {
    OpenExample("cooke-triplet.lns");
    bending->ShowForm();
    bending->PageControl1->setCurrentIndex(1);
    bending->SpinEdit1->SetValue(3);
    bending->SpinEdit2->SetValue(4);
    bending->Button1->click();
    // The largest scale keeps the triplet's totals (all below 10) inside the graph.
    bending->ScrollBar1->setValue(1000);
    EXPECT_EQ(bending->Label6->text(), "10");
    bending->PaintBox1->resize(400, 300);
    std::set<uint32_t> colours = Colours(bending->PaintBox1->RenderToImage());
    EXPECT_TRUE(colours.count(clr::Black));
    EXPECT_TRUE(colours.count(clr::White)) << "spherical aberration is ticked by default";
    EXPECT_FALSE(colours.count(clr::Yellow));
    bending->CheckBox2->setChecked(true);
    bending->CheckBox7->setChecked(true);
    colours = Colours(bending->PaintBox1->RenderToImage());
    EXPECT_TRUE(colours.count(clr::Yellow)) << "coma";
    EXPECT_TRUE(colours.count(clr::Purple)) << "lateral colour";
    EXPECT_NE(bending->Caption().find("ベンディングによる収差係数変化/"), std::string::npos);
    bending->CheckBox2->setChecked(false);
    bending->CheckBox7->setChecked(false);
    bending->PageControl1->setCurrentIndex(0);
}

TEST_F(CoefficientBendingWindowTest, ChangeTableMemoAndWorkbook) {
    OpenExample("cooke-triplet.lns");
    bending->ShowForm();
    bending->PageControl1->setCurrentIndex(2);
    bending->SpinEdit3->SetValue(1);
    const int before = bending->Memo1->document()->blockCount();
    bending->Button3->click();
    const QString text = bending->Memo1->toPlainText();
    EXPECT_TRUE(text.startsWith("各面をベンディング量エディットで設定した分変化させた時の係数の変化表"));
    EXPECT_TRUE(text.contains(QString::fromUtf8(ChangeTableMemoHeader)));
    EXPECT_TRUE(text.contains("r6   "));
    EXPECT_GE(bending->Memo1->document()->blockCount(), before + 13);

    bending->Button4->click();
    ASSERT_TRUE(dialogs.Errors().empty());
    ASSERT_NE(bending->SpreadsheetWorksheet, nullptr);
    const SpreadsheetSheet& sheet = *bending->SpreadsheetWorksheet;
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(sheet.Find(1, i + 1)->Number, i);
        for (int r = 2; r <= 9; ++r) EXPECT_FALSE(sheet.Find(r, i + 1)->IsText);
        EXPECT_EQ(sheet.Find(10, i + 1), nullptr);
        EXPECT_EQ(sheet.Find(11, i + 1)->Number, static_cast<double>(CurrentSystem().Surface(i).Curvature));
        EXPECT_TRUE(sheet.Find(12, i + 1)->IsText);
    }
    EXPECT_EQ(sheet.Find(1, 8), nullptr);
    EXPECT_EQ(sheet.Find(2, 1)->Text, "球面収差");
    EXPECT_EQ(sheet.Find(12, 1)->Text, "増分");
    const fs::path first = bending->SpreadsheetWorkbook->Path();
    velm::test::ExpectWorkbookHoldsTheSheet(first, sheet);
    ASSERT_EQ(opened.size(), 1u);

    bending->Button4->click();  // each export makes a new workbook
    EXPECT_NE(bending->SpreadsheetWorkbook->Path(), first);
    bending->PageControl1->setCurrentIndex(0);
}

TEST_F(CoefficientBendingWindowTest, MenuItemShowsTheWindow) {
    EXPECT_TRUE(Windows().FormVELM->N18->isEnabled());
    Windows().FormVELM->N18->trigger();
    EXPECT_TRUE(bending->isVisible());
}

}  // namespace
