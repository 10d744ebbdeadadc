// The three bending windows driven through their controls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <filesystem>
#include <memory>
#include <set>

#include "DialogScript.h"
#include "app/MainWindow.h"
#include "app/Registry.h"
#include "design/BendAbeForm.h"
#include "design/BendingForm.h"
#include "design/BendingForm2.h"
#include "model/OptSystem.h"
#include "platform/Format.h"
#include "platform/Spreadsheet.h"
#include "trace/Paraxial.h"
#include "trace/ThirdOrder.h"
#include "widgets/Colors.h"
#include "widgets/PaintBox.h"
#include "widgets/SpinEdit.h"
#include "widgets/StringGrid.h"

#if __has_include("editors/DataGridForm.h")
#include "editors/DataGridForm.h"
#define VELM_TEST_DATA_GRID 1
#endif

using namespace velm;
using velm::test::DialogScript;
namespace fs = std::filesystem;

namespace {

std::string G4(Real v) { return FloatToStrF(v, FloatFormat::General, 4, 2); }

class BendingWindowsTest : public ::testing::Test {
protected:
    DialogScript dialogs;
    TBendingForm* bending = Windows().BendingForm;
    TBendingForm2* bending2 = Windows().BendingForm2;
    TBendAbeForm* bendAbe = Windows().BendAbeForm;
    fs::path exportFolder;
    std::vector<fs::path> opened;

    void SetUp() override {
        ASSERT_NE(bending, nullptr);
        ASSERT_NE(bending2, nullptr);
        ASSERT_NE(bendAbe, nullptr);
        Windows().FormVELM->BitBtn1Click();  // a new system
        exportFolder = fs::temp_directory_path() / ("velm-bending-ui-" + std::to_string(::getpid()));
        SetSpreadsheetHooks({[this] { return exportFolder; },
                             [this](const fs::path& p) {
                                 opened.push_back(p);
                                 return true;
                             }});
        dialogs.Clear();
    }
    void TearDown() override {
        SetSpreadsheetHooks({});
        fs::remove_all(exportFolder);
        bending->hide();
        bending2->hide();
        bendAbe->hide();
    }

    // Opens an example through "開く", which re-initialises the design windows.
    void OpenExample(const char* file) {
        dialogs.AnswerText(std::string(VELM_EXAMPLES_DIR) + "/" + file);
        Windows().FormVELM->Open1Click();
        ASSERT_TRUE(dialogs.Errors().empty());
        ASSERT_GT(CurrentSystem().GetSurfaceCount(), 1);
        dialogs.Clear();
    }

    static std::set<uint32_t> Colours(const QImage& image) {
        std::set<uint32_t> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.insert(BGRFromColor(QColor(image.pixel(x, y))));
        return colours;
    }
};

// ---------------------------------------------------------------- TBendingForm

TEST_F(BendingWindowsTest, CoefficientWindowStartsEmptyAndIgnoresConfirmBeforeACompute) {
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

TEST_F(BendingWindowsTest, PageSwitchShowsTheButtonsOfThePage) {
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

TEST_F(BendingWindowsTest, BendingTheTripletFrontElementAndConfirming) {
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
    // The editor shows and takes back every curvature with 15 digits.
    for (int i = 3; i <= 6; ++i)
        EXPECT_EQ(FloatToStr(CurrentSystem().Surface(i).Curvature), FloatToStr(original->Surface(i).Curvature));

#ifdef VELM_TEST_DATA_GRID
    // The same curvatures typed into the basic data editor give the same system.
    auto confirmed = std::make_unique<TOptSystem>();
    confirmed->Assign(CurrentSystem());
    OpenExample("cooke-triplet.lns");
    auto* editor = Windows().DataGridForm;
    editor->BitBtn2Click();
    editor->DataGrid->SimulateEdit(1, 2, FloatToStr(c1 + c1 * 0.04L));
    editor->DataGrid->SimulateEdit(1, 3, FloatToStr(c2 + c1 * 0.04L));
    editor->BitBtn3Click();
    EXPECT_EQ(CurrentSystem().Surface(1).Curvature, confirmed->Surface(1).Curvature);
    EXPECT_EQ(CurrentSystem().Surface(2).Curvature, confirmed->Surface(2).Curvature);
    EXPECT_EQ(CurrentSystem().Surface(1).Radius, confirmed->Surface(1).Radius);
#endif
}

TEST_F(BendingWindowsTest, GraphDrawsTheTickedSeriesInTheirColours) {
    OpenExample("cooke-triplet.lns");
    bending->ShowForm();
    bending->PageControl1->setCurrentIndex(1);
    bending->SpinEdit1->SetValue(3);
    bending->SpinEdit2->SetValue(4);
    bending->Button1->click();
    bending->ScrollBar1->setValue(1);  // the smallest scale: every series leaves the centre
    EXPECT_EQ(bending->Label6->text(), "0.01");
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

TEST_F(BendingWindowsTest, ChangeTableMemoAndWorkbook) {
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
    EXPECT_TRUE(fs::exists(first));
    ASSERT_EQ(opened.size(), 1u);

    bending->Button4->click();  // each export makes a new workbook
    EXPECT_NE(bending->SpreadsheetWorkbook->Path(), first);
    bending->PageControl1->setCurrentIndex(0);
}

// ---------------------------------------------------------------- TBendingForm2

TEST_F(BendingWindowsTest, LongitudinalWindowLimitsForOneSurface) {
    bending2->FormCreate();
    bending2->ShowForm();
    EXPECT_EQ(bending2->SpinEdit1->MaxValue(), 2);
    EXPECT_EQ(bending2->SpinEdit3->MinValue(), 0) << "the object space can be chosen";
    EXPECT_EQ(bending2->SpinEdit3->MaxValue(), 1);
    EXPECT_EQ(bending2->Caption(), "ベンディング/OptName");
    EXPECT_EQ(bending2->Button5->isEnabled(), Windows().LSMForm != nullptr);
    EXPECT_EQ(bending2->Button6->isEnabled(), Windows().SPCForm != nullptr);
}

TEST_F(BendingWindowsTest, BendingScrollEvaluatesAndConfirmSnapsBack) {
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

TEST_F(BendingWindowsTest, SpacingScrollScalesOneThickness) {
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

TEST_F(BendingWindowsTest, IncidenceAngleTenths) {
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

// ---------------------------------------------------------------- TBendAbeForm

TEST_F(BendingWindowsTest, LongitudinalChangeTableUsesTheBendingWindowsAngleAndReusesItsWorkbook) {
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

TEST_F(BendingWindowsTest, MenuItemsShowTheWindows) {
    EXPECT_TRUE(Windows().FormVELM->N18->isEnabled());
    EXPECT_TRUE(Windows().FormVELM->N19->isEnabled());
    Windows().FormVELM->N18->trigger();
    EXPECT_TRUE(bending->isVisible());
    Windows().FormVELM->N19->trigger();
    EXPECT_TRUE(bending2->isVisible());
    bending2->Button7->click();
    EXPECT_TRUE(bendAbe->isVisible());
}

}  // namespace
