#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "design/CorrectionTargets.h"
#include "design/LeastSquaresCorrection.h"
#include "DesignExamples.h"
#include "model/LensDataFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Parse.h"
#include "trace/Paraxial.h"

using namespace velm;

namespace {

constexpr auto LoadExample = velm::test::LoadFocusedExample;

// Collects the information messages of the computations while it lives.
struct Messages {
    std::vector<std::string> shown;
    Messages() { SetMessageSink([this](const std::string& t) { shown.push_back(t); }); }
    ~Messages() { SetMessageSink(nullptr); }
};

class CorrectionTest : public ::testing::Test {
protected:
    TOptSystem scratch;
    std::unique_ptr<TOptSystem> sys = LoadExample("cooke-triplet.lns", scratch);
    TLeastSquaresCorrection lsm;
    const std::string& Cell(int c, int r) const { return lsm.Grid.Cell(c, r); }
    Real Number(int c, int r) const { return StrToFloat(Cell(c, r)); }
};

TEST_F(CorrectionTest, DefaultsAndTheBuiltTableLayout) {
    EXPECT_EQ(lsm.IncrementFraction, 0.001);
    EXPECT_EQ(lsm.FieldAngle, 1);
    EXPECT_EQ(lsm.DampingFactor, 0);
    EXPECT_TRUE(lsm.FirstBuild);
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(lsm.FixedFlags[i], 1);
    for (int k = 4; k <= 17; ++k) EXPECT_EQ(lsm.Weights[k], 1.0);

    lsm.BuildChangeTable(*sys, scratch);
    const int n = 6;
    EXPECT_EQ(lsm.VariableCount, n);
    EXPECT_EQ(lsm.TargetCount, 14);
    EXPECT_FALSE(lsm.FirstBuild);
    EXPECT_TRUE(lsm.HasFirstData());

    EXPECT_EQ(Cell(1, 0), "固定");
    EXPECT_EQ(Cell(3, 0), "増分");
    EXPECT_EQ(Cell(4, 0), "焦点距離");
    EXPECT_EQ(Cell(17, 0), "倍率色g線");
    EXPECT_EQ(Cell(0, 2), "全系");
    EXPECT_EQ(Cell(0, 3), "1");
    EXPECT_EQ(Cell(0, n + 2), "6");
    EXPECT_EQ(Cell(0, n + 4), "変化量");
    EXPECT_EQ(Cell(0, n + 7), "変化量*Ｗ+Ｐ");
    for (int i = 1; i <= n; ++i) {
        const Real c = sys->Surface(i).Curvature;
        EXPECT_EQ(Cell(1, i + 2), "1");
        EXPECT_EQ(Cell(2, i + 2), G(c, 5, 3));
        EXPECT_EQ(lsm.CurvatureStep[i], static_cast<double>(std::fabs(c * 0.001L)));
        EXPECT_EQ(Cell(3, i + 2), G(lsm.CurvatureStep[i], 5, 3));
    }
    // Base values: focal length as traced, the spherical aberration with two exponent digits.
    EXPECT_EQ(Cell(4, 2), G(sys->FocalLength[0], 5, 3));
    EXPECT_EQ(Cell(8, 2), G(lsm.BaseValue[4], 5, 2));
    // Wanted changes: focal length and back focus held, the others driven to zero.
    EXPECT_EQ(Cell(4, n + 4), "0");
    EXPECT_EQ(Cell(7, n + 4), "0");
    EXPECT_EQ(Cell(8, n + 4), G(-lsm.BaseValue[4], 5, 3));
    EXPECT_EQ(Cell(9, n + 5), "1");
    EXPECT_EQ(Cell(9, n + 6), G(-lsm.BaseValue[5], 5, 3));
    EXPECT_EQ(Cell(3, n + 7), "0");
    EXPECT_EQ(Cell(9, n + 7), Cell(9, n + 6));
    EXPECT_EQ(Cell(4, n + 7), Cell(4, n + 4));
    // The g line is not in use in this system: its colour target is 0 throughout.
    EXPECT_EQ(lsm.BaseValue[2], 0);
}

TEST_F(CorrectionTest, ChangesFollowTheTwoKindsOfStep) {
    lsm.BuildChangeTable(*sys, scratch);
    CorrectionCurves c;
    for (int i : {1, 3}) {  // a positive and a negative curvature
        const Real ci = sys->Surface(i).Curvature;
        TOptSystem s;
        // Real-ray target: difference for the positive step |c| * fraction.
        s.Assign(*sys);
        s.Surface(i).SetCurvatureValue(ci + lsm.CurvatureStep[i]);
        EvaluateCurves(s, scratch, 1, c);
        EXPECT_NEAR(static_cast<double>(lsm.Change[i][0]),
                    static_cast<double>(s.FocalLength[0] - lsm.BaseValue[0]), 1e-12);
        // Coefficient target: difference for the signed step c * fraction.
        s.Assign(*sys);
        s.Surface(i).SetCurvatureValue(ci * 0.001L + ci);
        EvaluateCoefficients(s, scratch, c);
        EXPECT_NEAR(static_cast<double>(lsm.Change[i][11]),
                    static_cast<double>(c.Coefficients.Chroma[7][1] - lsm.BaseValue[11]), 1e-12);
    }
    EXPECT_LT(sys->Surface(3).Curvature, 0);
}

TEST_F(CorrectionTest, FixedSurfaceKeepsItsCurvatureExactly) {
    lsm.BuildChangeTable(*sys, scratch);
    lsm.Grid.SetCell(1, 2 + 2, "0");
    lsm.ConfirmFixedSurfaces();
    EXPECT_EQ(lsm.FixedFlags[2], 0);
    lsm.BuildChangeTable(*sys, scratch);
    EXPECT_EQ(lsm.CurvatureStep[2], 0);
    for (int col = 4; col <= 14; ++col) EXPECT_EQ(Number(col, 4), 0) << col;
    EXPECT_EQ(Number(17, 4), 0);
    EXPECT_NE(Number(15, 4), 0);  // the coefficient targets ignore the flag

    const Real c1 = sys->Surface(1).Curvature;
    ASSERT_TRUE(lsm.Solve(SolveMethod::NormalEquations, *sys, scratch));
    EXPECT_EQ(sys->Surface(1).Curvature, c1);  // only a rewrite changes the system
    const Real r2 = sys->Surface(2).Radius, c2 = sys->Surface(2).Curvature;
    ASSERT_TRUE(lsm.Rewrite(*sys));
    EXPECT_EQ(sys->Surface(2).Curvature, c2);
    EXPECT_EQ(sys->Surface(2).Radius, r2);
    EXPECT_NE(sys->Surface(1).Curvature, lsm.PreviousSystem->Surface(1).Curvature);
}

// The solve takes its matrix and wanted changes from the text of the grid: a table typed
// over by hand gives the solution of that table. A wanted change typed for focal length
// or back focus is used as typed, without its weight; one typed for another target is not.
TEST_F(CorrectionTest, SolveReadsTheTableAsTypedAndHeldTargetsUnweighted) {
    lsm.BuildChangeTable(*sys, scratch);
    const int n = 6;
    for (int col = 4; col <= 17; ++col)
        for (int i = 1; i <= n; ++i) lsm.Grid.SetCell(col, i + 2, "0");
    for (int col = 4; col <= 17; ++col) lsm.Grid.SetCell(col, n + 5, col == 4 ? "0.5" : "0");
    lsm.Grid.SetCell(4, 3, "2");      // focal length: 2 per step of surface 1
    lsm.Grid.SetCell(7, 4, "4");      // back focus: 4 per step of surface 2
    for (int i = 3; i <= n; ++i) lsm.Grid.SetCell(5 + (i - 3) + (i >= 5 ? 1 : 0), i + 2, "1");
    lsm.Grid.SetCell(4, n + 4, "3");  // wanted change of focal length
    lsm.Grid.SetCell(7, n + 4, "8");
    lsm.Grid.SetCell(9, n + 4, "100");  // ignored: recomputed from the base value and weight 0

    for (SolveMethod method : {SolveMethod::NormalEquations, SolveMethod::QR}) {
        ASSERT_TRUE(lsm.Solve(method, *sys, scratch));
        EXPECT_EQ(Cell(4, n + 6), "3");
        EXPECT_EQ(Cell(7, n + 6), "8");
        EXPECT_EQ(Cell(9, n + 6), "0");
        EXPECT_NEAR(lsm.Solution[0], 1.5, 1e-12);
        EXPECT_NEAR(lsm.Solution[1], 2.0, 1e-12);
        for (int i = 2; i < n; ++i) EXPECT_NEAR(lsm.Solution[i], 0, 1e-12);
        EXPECT_EQ(lsm.NewCurvature[1], sys->Surface(1).Curvature + 1.5L * lsm.CurvatureStep[1]);
        const int digits = method == SolveMethod::NormalEquations ? 5 : 4;
        EXPECT_EQ(Cell(19, 3), G(1.5, digits, 2));
        EXPECT_EQ(Cell(21, 3), G(lsm.NewCurvature[1], digits, 2));
        EXPECT_EQ(Cell(18, 0), "メリット");
        EXPECT_EQ(Cell(18, 2), G(lsm.Merit, 4, 2));
        EXPECT_GT(lsm.Merit, 0);
    }

    lsm.Grid.SetCell(5, 5, "x");
    EXPECT_THROW(lsm.Solve(SolveMethod::NormalEquations, *sys, scratch), EConvertError);
}

TEST_F(CorrectionTest, DampingTermIsAddedToEveryWantedChange) {
    lsm.DampingFactor = 1e6;
    lsm.BuildChangeTable(*sys, scratch);
    const int n = 6;
    const double D = lsm.StepSquareSum * 1e6;
    EXPECT_EQ(Cell(3, n + 7), G(D, 5, 3));
    ASSERT_TRUE(lsm.Solve(SolveMethod::NormalEquations, *sys, scratch));
    EXPECT_EQ(Cell(3, n + 7), G(D, 5, 2));
    EXPECT_EQ(Cell(9, n + 7), G(D + StrToFloat(Cell(9, n + 6)), 5, 2));
}

TEST(CorrectionFlatSurface, IndeterminateLeavesTheSystemUntouched) {
    TOptSystem scratch;
    auto sys = LoadExample("singlet.lns", scratch);  // plano-convex: surface 2 is flat
    ASSERT_EQ(sys->Surface(2).Curvature, 0);
    TLeastSquaresCorrection lsm;
    lsm.BuildChangeTable(*sys, scratch);
    const auto before = LensDataBytes(*sys);
    Messages messages;
    EXPECT_FALSE(lsm.Solve(SolveMethod::NormalEquations, *sys, scratch));
    // The message names the flat surface and the ways out.
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"不定です。面2は平面(曲率0)なので曲率の増分が0になり、変化がありません。"
                                       "この面の曲率を0でない値にするか、減衰最小二乗法を選んで下さい。"});
    EXPECT_FALSE(lsm.HasSolution());
    EXPECT_FALSE(lsm.Rewrite(*sys));
    EXPECT_EQ(lsm.Grid.Cell(19, 3), "");
    EXPECT_FALSE(lsm.Cycle(SolveMethod::NormalEquations, *sys, scratch));
    EXPECT_EQ(LensDataBytes(*sys), before);
    EXPECT_FALSE(lsm.HasPreviousData());
}

TEST_F(CorrectionTest, PreviousFirstAndClearData) {
    const auto start = LensDataBytes(*sys);
    // Nothing taken yet: the restore commands leave the system alone.
    EXPECT_FALSE(lsm.RestorePrevious(*sys));
    EXPECT_FALSE(lsm.RestoreFirst(*sys));
    EXPECT_EQ(LensDataBytes(*sys), start);

    auto curvatures = [&] {
        std::vector<Real> c;
        for (int i = 1; i <= 6; ++i) c.push_back(sys->Surface(i).Curvature);
        return c;
    };
    const std::vector<Real> first = curvatures();
    std::vector<Real> beforeThird;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        beforeThird = curvatures();
        ASSERT_TRUE(lsm.Cycle(SolveMethod::QR, *sys, scratch));
    }
    ASSERT_NE(curvatures(), beforeThird);
    // "前のデータ" goes back one rewrite only; the first build took the start data.
    EXPECT_TRUE(lsm.RestorePrevious(*sys));
    EXPECT_EQ(curvatures(), beforeThird);
    EXPECT_TRUE(lsm.RestoreFirst(*sys));
    EXPECT_EQ(curvatures(), first);
    sys->Surface(1).SetCurvatureValue(0.02L);
    lsm.TakeAsFirst(*sys);
    EXPECT_EQ(lsm.FirstSystem->Surface(1).Curvature, 0.02L);

    lsm.Grid.SetCell(5, 5, "7");
    sys->Surface(1).SetCurvatureValue(0.01L);
    lsm.Clear(*sys);
    EXPECT_EQ(lsm.Grid.Cell(5, 5), "");
    EXPECT_EQ(lsm.PreviousSystem->Surface(1).Curvature, 0.01L);
    EXPECT_EQ(lsm.FirstSystem->Surface(1).Curvature, 0.01L);
    EXPECT_FALSE(lsm.Rewrite(*sys));
}

TEST_F(CorrectionTest, WeightsAndFlagsAreReadFromTheGrid) {
    lsm.BuildChangeTable(*sys, scratch);
    const int n = 6;
    lsm.Grid.SetCell(10, n + 5, "0.5");
    lsm.Grid.SetCell(4, n + 5, "3");
    lsm.ConfirmWeights();
    EXPECT_EQ(lsm.Weights[10], 0.5);
    EXPECT_EQ(Cell(10, n + 6), G(-lsm.BaseValue[6] * 0.5, 5, 2));
    EXPECT_EQ(Cell(4, n + 6), "0");

    lsm.Grid.SetCell(1, 5, "2");
    lsm.ConfirmFixedSurfaces();
    EXPECT_EQ(lsm.FixedFlags[3], 2);
    lsm.BuildChangeTable(*sys, scratch);
    EXPECT_EQ(lsm.CurvatureStep[3], static_cast<double>(std::fabs(sys->Surface(3).Curvature * 0.001L) * 2));
    lsm.Grid.SetCell(1, 5, "a");
    EXPECT_THROW(lsm.ConfirmFixedSurfaces(), EConvertError);
}

}  // namespace
