// Bending states of the coefficient window, its table, graph points, change table and export.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BendingTestSystems.h"
#include "design/CoefficientBending.h"
#include "platform/Format.h"
#include "platform/Spreadsheet.h"
#include "trace/Paraxial.h"
#include "trace/ThirdOrder.h"

using namespace velm;
using velm::test::Example;
using velm::test::FlatPlate;
using velm::test::MessageLog;

namespace {

std::array<float, CoefficientSeriesCount> DirectTotals(const TOptSystem& source) {
    TOptSystem sys, scratch;
    sys.Assign(source);
    EXPECT_TRUE(ComputeParaxial(sys, scratch));
    auto t = std::make_unique<ThirdOrderTables>();
    ThirdOrderCoefficients(sys, *t);
    const int s = sys.GetSurfaceCount() + 1;
    return {static_cast<float>(t->Mono[s][1]),   static_cast<float>(t->Mono[s][2]),
            static_cast<float>(t->Mono[s][3]),   static_cast<float>(t->Mono[s][4]),
            static_cast<float>(t->Mono[s][5]),   static_cast<float>(t->Chroma[s][1]),
            static_cast<float>(t->Chroma[s][2]), static_cast<float>(t->Mono[s][7])};
}

class CoefficientBendingTest : public ::testing::Test {
protected:
    std::unique_ptr<TOptSystem> bend = std::make_unique<TOptSystem>();
    std::unique_ptr<TOptSystem> scratch = std::make_unique<TOptSystem>();
    CoefficientBendingStates states;
};

TEST_F(CoefficientBendingTest, StatesStepTheBaseCurvatureAndKeepTheDifference) {
    auto triplet = Example("cooke-triplet.lns");
    const Real c1 = triplet->Surface(1).Curvature, c2 = triplet->Surface(2).Curvature;
    ASSERT_GT(c1, 0);
    ComputeBending(*bend, *triplet, *scratch, 1, 2, 0.02, states);
    ASSERT_TRUE(states.Computed);
    EXPECT_EQ(states.BaseCurvature[0], c1) << "the unbent state is the system itself";
    EXPECT_EQ(states.OppositeCurvature[0], c2);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NEAR(states.BaseCurvature[k], c1 + c1 * 0.02L * k, 1e-17L);
        EXPECT_NEAR(states.BaseCurvature[5 + k], c1 - c1 * 0.02L * k, 1e-17L);
    }
    for (int k = 0; k < BendStateCount; ++k)
        EXPECT_NEAR(states.BaseCurvature[k] - states.OppositeCurvature[k], c1 - c2, 1e-17L);

    // State 0 carries the totals of the coefficient table of the system.
    const auto direct = DirectTotals(*triplet);
    for (int s = 0; s < CoefficientSeriesCount; ++s) EXPECT_EQ(states.BendTotals[s][0], direct[s]) << "series " << s;
    // Bending keeps the power of the element only approximately; a thick element changes f a little.
    EXPECT_NEAR(states.BendTotals[SeriesFocalLength][5], states.BendTotals[SeriesFocalLength][0], 1.0f);
    EXPECT_NE(states.BendTotals[SeriesSpherical][5], states.BendTotals[SeriesSpherical][0]);
    // The work copy keeps the last state.
    EXPECT_EQ(bend->Surface(1).Curvature, states.BaseCurvature[10]);
    // Each state matches the totals of the system with those curvatures.
    TOptSystem typed;
    typed.Assign(*triplet);
    typed.Surface(1).SetCurvatureValue(states.BaseCurvature[3]);
    typed.Surface(2).SetCurvatureValue(states.OppositeCurvature[3]);
    const auto third = DirectTotals(typed);
    for (int s = 0; s < CoefficientSeriesCount; ++s) EXPECT_EQ(states.BendTotals[s][3], third[s]);
}

TEST_F(CoefficientBendingTest, StepReferenceAndSign) {
    auto singlet = Example("singlet.lns");  // convex front, plane back
    const Real c1 = singlet->Surface(1).Curvature;
    ASSERT_EQ(singlet->Surface(2).Curvature, 0);

    // Flat base: the step comes from the opposite surface.
    ComputeBending(*bend, *singlet, *scratch, 2, 1, 0.05, states);
    EXPECT_NEAR(states.BaseCurvature[1], 0.05L * c1, 1e-18L);
    EXPECT_NEAR(states.OppositeCurvature[1], c1 + 0.05L * c1, 1e-17L);

    // Negative base curvature: +1 step still increases it.
    auto reversed = Example("singlet.lns");
    reversed->Surface(1).SetCurvatureValue(-c1);
    ComputeBending(*bend, *reversed, *scratch, 1, 2, 0.05, states);
    EXPECT_GT(states.BaseCurvature[1], states.BaseCurvature[0]);
    EXPECT_LT(states.BaseCurvature[6], states.BaseCurvature[0]);

    // Both flat: every state is the unbent system and every change shows 0.
    // A flat glass plate behind the singlet.
    auto window = Example("singlet.lns");
    window->SetSurfaceCount(4);
    window->Surface(3).Clear();
    window->Surface(4).Clear();
    window->Surface(3).Diameter = window->Surface(4).Diameter = window->Surface(2).Diameter;
    window->Medium(4).Assign(window->Medium(2));
    window->Medium(3).Assign(window->Medium(1));
    window->Medium(2).Thickness = 2;
    MessageLog log;
    ComputeBending(*bend, *window, *scratch, 3, 4, 0.02, states);
    EXPECT_TRUE(log.texts.empty());
    for (int k = 0; k < BendStateCount; ++k) {
        EXPECT_EQ(states.BaseCurvature[k], 0);
        EXPECT_EQ(states.OppositeCurvature[k], 0);
    }
    const TextTable table = BendingTableTexts(states, 0.02);
    for (int row = 1; row <= 11; ++row)
        for (int col = 1; col <= 10; ++col) EXPECT_EQ(table[row][col], "0") << row << "," << col;
}

TEST_F(CoefficientBendingTest, TableLabelsRowsAndHeadings) {
    auto triplet = Example("cooke-triplet.lns");
    ComputeBending(*bend, *triplet, *scratch, 1, 2, 0.02, states);
    const TextTable t = BendingTableTexts(states, 0.02);
    ASSERT_EQ(t.size(), 12u);
    const char* labels[] = {"10％", "8％", "6％", "4％", "2％", "0％", "-2％", "-4％", "-6％", "-8％", "-10％"};
    for (int r = 1; r <= 11; ++r) EXPECT_EQ(t[r][0], labels[r - 1]);
    EXPECT_EQ(t[0][1], "基準面曲率");
    EXPECT_EQ(t[0][6], "ペッツパ-ル");
    EXPECT_EQ(t[0][10], "焦点距離");
    // Row 6: the unbent curvatures themselves, and no change.
    EXPECT_EQ(t[6][1], FloatToStrF(states.BaseCurvature[0], FloatFormat::General, 4, 2));
    EXPECT_EQ(t[6][2], FloatToStrF(states.OppositeCurvature[0], FloatFormat::General, 4, 2));
    for (int c = 3; c <= 10; ++c) EXPECT_EQ(t[6][c], "0");
    // Row 1 is +5 steps: differences from the unbent state.
    EXPECT_EQ(t[1][1], FloatToStrF(states.BaseCurvature[5] - states.BaseCurvature[0], FloatFormat::General, 4, 2));
    EXPECT_EQ(t[11][3],
              FloatToStrF(static_cast<Real>(states.BendTotals[SeriesSpherical][10]) - states.BendTotals[SeriesSpherical][0],
                          FloatFormat::General, 4, 2));
    EXPECT_EQ(BendStateOfRow(1), 5);
    EXPECT_EQ(BendStateOfRow(6), 0);
    EXPECT_EQ(BendStateOfRow(7), 6);
    EXPECT_EQ(BendStateOfRow(11), 10);
    EXPECT_EQ(BendStateOfRow(0), 0);
    EXPECT_EQ(BendStateOfRow(12), 0);
}

TEST_F(CoefficientBendingTest, ConfirmWritesTheChosenStateAndNothingBeforeACompute) {
    auto triplet = Example("cooke-triplet.lns");
    TOptSystem current;
    current.Assign(*triplet);
    EXPECT_FALSE(ApplyBendingState(*bend, current, states, 1)) << "nothing computed yet";
    EXPECT_EQ(current.GetSurfaceCount(), 6);
    EXPECT_EQ(current.Surface(1).Curvature, triplet->Surface(1).Curvature);

    // +4 % on the front element.
    ComputeBending(*bend, current, *scratch, 1, 2, 0.04, states);
    ASSERT_TRUE(ApplyBendingState(*bend, current, states, BendStateOfRow(5)));
    const Real c1 = triplet->Surface(1).Curvature, c2 = triplet->Surface(2).Curvature;
    EXPECT_NEAR(current.Surface(1).Curvature, c1 * 1.04L, 1e-18L);
    EXPECT_NEAR(current.Surface(2).Curvature, c2 + c1 * 0.04L, 1e-18L);
    EXPECT_NEAR(current.Surface(1).Radius, 1 / (c1 * 1.04L), 1e-12L) << "the radius follows";
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(current.Surface(i).Curvature, triplet->Surface(i).Curvature);
}

TEST_F(CoefficientBendingTest, FailedParaxialTraceLeavesMissingEntriesAndOneMessage) {
    auto plate = FlatPlate();
    MessageLog log;
    ComputeBending(*bend, *plate, *scratch, 1, 2, 0.02, states);
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0], ParaxialFailedMessage);
    for (int k = 0; k < BendStateCount; ++k) EXPECT_TRUE(states.Missing[k]);
    const TextTable t = BendingTableTexts(states, 0.02);
    EXPECT_EQ(t[3][3], MissingValueText);
    EXPECT_EQ(t[6][1], "0") << "the curvatures are known";
}

TEST(CoefficientChangeTable, IncrementsChangesMemoAndExport) {
    auto triplet = Example("cooke-triplet.lns");
    TOptSystem change, scratch;
    CoefficientChangeTable t;
    BuildChangeTable(change, *triplet, scratch, 0.01, t);
    ASSERT_EQ(t.SurfaceCount, 6);
    const auto base = DirectTotals(*triplet);
    for (int s = 0; s < CoefficientSeriesCount; ++s) EXPECT_EQ(t.ChangeTotals[s][0], base[s]);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(t.ChangeIncrement[i], static_cast<float>(std::fabs(triplet->Surface(i).Curvature * 0.01)));
    TOptSystem raised;
    raised.Assign(*triplet);
    raised.Surface(4).SetCurvatureValue(triplet->Surface(4).Curvature + t.ChangeIncrement[4]);
    const auto after = DirectTotals(raised);
    EXPECT_NEAR(t.ChangeTotals[SeriesComa][4], after[SeriesComa] - base[SeriesComa], 1e-5f);
    EXPECT_NE(t.ChangeTotals[SeriesComa][4], 0.0f);

    const auto lines = ChangeTableMemoLines(t);
    ASSERT_EQ(lines.size(), 1u + 2 * 6);
    EXPECT_EQ(lines[0], "       増分 \u3000      球面 \u3000\u3000    コマ \u3000\u3000  非点   ペッツパール    歪曲      色収差 "
                        "    倍率色    焦点距離 ");
    std::string expect = "r2   " + FloatToStrF(t.ChangeIncrement[2], FloatFormat::Fixed, 6, 6);
    for (int s = 0; s < CoefficientSeriesCount; ++s)
        expect += " || " + FloatToStrF(t.ChangeTotals[s][2], FloatFormat::Fixed, 6, 6);
    EXPECT_EQ(lines[3], expect + " ");
    EXPECT_EQ(lines[4], "\r");

    SpreadsheetSheet sheet("Sheet1");
    ExportChangeTable(t, *triplet, sheet);
    for (int i = 1; i <= 6; ++i) {
        ASSERT_NE(sheet.Find(1, i + 1), nullptr);
        EXPECT_EQ(sheet.Find(1, i + 1)->Number, i);
        EXPECT_EQ(sheet.Find(3, i + 1)->Number, static_cast<double>(t.ChangeTotals[SeriesComa][i]));
        EXPECT_EQ(sheet.Find(9, i + 1)->Number, static_cast<double>(t.ChangeTotals[SeriesFocalLength][i]));
        EXPECT_EQ(sheet.Find(10, i + 1), nullptr) << "row 10 stays empty";
        EXPECT_EQ(sheet.Find(11, i + 1)->Number, static_cast<double>(triplet->Surface(i).Curvature));
        EXPECT_TRUE(sheet.Find(12, i + 1)->IsText);
        EXPECT_EQ(sheet.Find(12, i + 1)->Text, FloatToStrF(t.ChangeIncrement[i], FloatFormat::General, 4, 2));
    }
    EXPECT_EQ(sheet.Find(1, 8), nullptr);
    const char* names[] = {"球面収差", "コマ収差", "非点収差", "ペッツパール", "歪曲", "色収差", "倍率色", "焦点距離"};
    for (int r = 0; r < 8; ++r) EXPECT_EQ(sheet.Find(2 + r, 1)->Text, names[r]);
    EXPECT_EQ(sheet.Find(11, 1)->Text, "曲率");
    EXPECT_EQ(sheet.Find(12, 1)->Text, "増分");
    EXPECT_EQ(sheet.Find(10, 1), nullptr);

    // Before any table: the 64 columns of the cleared work system with zero changes.
    SpreadsheetSheet empty("Sheet1");
    ExportChangeTable(CoefficientChangeTable{}, *triplet, empty);
    EXPECT_EQ(empty.Find(1, 65)->Number, 64);
    EXPECT_EQ(empty.Find(2, 65)->Number, 0);
}

TEST(CoefficientChangeTable, FlatSurfaceGetsNoIncrementAndNoChange) {
    auto singlet = Example("singlet.lns");
    TOptSystem change, scratch;
    CoefficientChangeTable t;
    BuildChangeTable(change, *singlet, scratch, 0.02, t);
    EXPECT_EQ(t.ChangeIncrement[2], 0.0f);
    for (int s = 0; s < CoefficientSeriesCount; ++s) EXPECT_EQ(t.ChangeTotals[s][2], 0.0f);
}

TEST(BendingGraph, PointsFollowTheStepsAndTheScale) {
    std::array<float, BendStateCount> v{};
    v[0] = 0;
    v[1] = 1.5f;   // one scale: a quarter of the height... 1.5 / (3 / 50) = 25 pixels up
    v[6] = -3.0f;  // -3 at scale 3 reaches the bottom edge
    const auto p = BendingGraphPoints(v, 300, 100, 3);
    EXPECT_EQ(p[0].x, 150);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[1].x, 180);
    EXPECT_EQ(p[1].y, 25);
    EXPECT_EQ(p[5].x, 300);
    EXPECT_EQ(p[6].x, 120);
    EXPECT_EQ(p[6].y, 100);
    EXPECT_EQ(p[10].x, 0);
}
}  // namespace
