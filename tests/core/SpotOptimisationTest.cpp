#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/SpotDiagram.h"
#include "design/SpinRules.h"
#include "design/SpotOptimisation.h"
#include "DesignExamples.h"
#include "model/LensDataFile.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "trace/D3Ray.h"
#include "trace/Paraxial.h"

using namespace velm;

namespace {

constexpr auto LoadExample = velm::test::LoadFocusedExample;

std::vector<Real> Curvatures(const TOptSystem& s) {
    std::vector<Real> c;
    for (int i = 1; i <= s.GetSurfaceCount(); ++i) c.push_back(s.Surface(i).Curvature);
    return c;
}

class SpotOptimisationTest : public ::testing::Test {
protected:
    TOptSystem scratch;
    std::unique_ptr<TOptSystem> sys = LoadExample("cooke-triplet.lns", scratch);
    std::unique_ptr<TSpotData> spots = std::make_unique<TSpotData>();
    TSpotOptimisation opt;
    SpotComputation compute = [this] { return ComputeSpots(*sys, scratch, *spots); };

    void SetAngle(double a) {
        opt.FieldAngle = a;
        spots->SpotAngle = a;
    }
    Real Rms() {
        spots->GridSide = 9;
        EXPECT_TRUE(ComputeSpots(*sys, scratch, *spots));
        return SpotRmsRadius(*spots, sys->LastLine);
    }
};

TEST_F(SpotOptimisationTest, DefaultsSetDataAndFixToggle) {
    EXPECT_EQ(opt.CurvatureIncrement, 1e-6);
    EXPECT_EQ(CurvatureIncrementText(opt.CurvatureIncrement), "1E-006");
    EXPECT_EQ(opt.DampingFactor, 0);
    EXPECT_EQ(opt.FieldAngle, 0);
    EXPECT_EQ(opt.UsedAberrations, 9);
    EXPECT_EQ(opt.FocalIncrement, 0);
    for (double w : opt.Weights) EXPECT_EQ(w, 1.0);
    EXPECT_FALSE(opt.DataSet());

    opt.FixedFlags[4] = true;
    opt.SetData(*sys);
    EXPECT_EQ(opt.Grid.ColCount(), 729);  // 81 rays x 3 lines x 3 field points
    EXPECT_EQ(opt.Grid.Cell(0, 1), "1　面");
    EXPECT_EQ(opt.Grid.Cell(1, 0), "曲率");
    EXPECT_EQ(opt.Grid.Cell(2, 0), "固定");
    EXPECT_EQ(opt.Grid.Cell(1, 3), G(sys->Surface(3).Curvature, 5, 3));
    EXPECT_EQ(opt.Grid.Cell(2, 4), "FIX");
    EXPECT_EQ(opt.Grid.Cell(2, 3), "");

    opt.ToggleFixed(4);
    EXPECT_FALSE(opt.FixedFlags[4]);
    EXPECT_EQ(opt.Grid.Cell(2, 4), "");
    opt.ToggleFixed(2);
    EXPECT_TRUE(opt.FixedFlags[2]);
    EXPECT_EQ(opt.Grid.Cell(2, 2), "FIX");

    opt.UsedAberrations = 2;
    EXPECT_EQ(opt.AberrationMemo(), "スポットダイヤグラム\r\n焦点距離\r\nバックフォーカス\r\n");
    opt.UsedAberrations = 0;
    EXPECT_EQ(opt.AberrationMemo(), "スポットダイヤグラム\r\n");
}

// With every ray passing, three lines give 3 x 3 x 81 ray equations, then the aberrations.
TEST_F(SpotOptimisationTest, EquationsOfRaysAndAberrations) {
    sys = LoadExample("achromat.lns", scratch);
    sys->RayRangeCheck = 0;
    const int n = 3;
    ASSERT_TRUE(opt.BuildEquations(*sys, scratch, *spots, compute));
    EXPECT_EQ(spots->GridSide, 9);
    EXPECT_EQ(opt.RayEquationCount, 729);
    EXPECT_EQ(opt.EquationCount, 738);
    EXPECT_EQ(opt.VariableCount, n);
    EXPECT_DOUBLE_EQ(opt.StepSum, 3e-6);

    // A ray row: weighted distance change per step, wanted change minus the weighted distance.
    const int q = opt.RayEquationCount;
    for (int i = 1; i <= n; ++i) EXPECT_NE(opt.Jacobian(q - 1, i - 1), 0);
    EXPECT_LT(opt.WantedChanges[q - 1], 0);
    // Focal length and back focus rows: unweighted, wanted changes the increments.
    EXPECT_EQ(opt.WantedChanges[q], 0);
    EXPECT_EQ(opt.WantedChanges[q + 1], 0);
    EXPECT_EQ(opt.WantedChanges[q + 4], static_cast<double>(-opt.AberrationBase[5]));
    // The g line is not in use: its colour row is empty.
    for (int i = 1; i <= n; ++i) EXPECT_EQ(opt.Jacobian(q + 3, i - 1), 0);

    const std::vector<double> before(opt.WantedChanges.begin(), opt.WantedChanges.begin() + q + 9);
    opt.Weights[0] = 0.5;
    opt.Weights[5] = 0;
    opt.FocalIncrement = 2;
    ASSERT_TRUE(opt.BuildEquations(*sys, scratch, *spots, compute));
    EXPECT_DOUBLE_EQ(opt.WantedChanges[q - 1], before[q - 1] * 0.5);
    EXPECT_EQ(opt.WantedChanges[q], 2);
    EXPECT_EQ(opt.WantedChanges[q + 4], 0);  // a weight of 0 removes the row
    for (int i = 1; i <= n; ++i) EXPECT_EQ(opt.Jacobian(q + 4, i - 1), 0);

    opt.ShowEquations();
    EXPECT_EQ(opt.Grid.Cell(1, 0), "1");
    EXPECT_EQ(opt.Grid.Cell(738, 0), "738");  // the grid grows for the aberration rows
    EXPECT_EQ(opt.Grid.Cell(0, n), "3");
    EXPECT_EQ(opt.Grid.Cell(5, 3), G(opt.Jacobian(4, 2), 5, 3));
    EXPECT_EQ(opt.Grid.Cell(729 + 1, n + 2), G(2.0, 5, 3));
}

TEST_F(SpotOptimisationTest, WithoutAberrationsOnlyTheSpotsAreFitted) {
    SetAngle(10);
    opt.UsedAberrations = 0;
    ASSERT_TRUE(opt.BuildEquations(*sys, scratch, *spots, compute));
    const int q = opt.RayEquationCount;
    EXPECT_EQ(opt.EquationCount, q);
    const auto x = opt.Solve(SolveMethod::NormalEquations);
    ASSERT_TRUE(x);
    DMatrix A(q, 6);
    for (int k = 0; k < q; ++k)
        for (int i = 0; i < 6; ++i) A(k, i) = opt.Jacobian(k, i);
    const auto expected = SolveNormalEquations(A, opt.WantedChanges, 0, q, 6);
    ASSERT_TRUE(expected);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ((*x)[i], (*expected)[i]);
}

TEST_F(SpotOptimisationTest, FixedSurfaceKeepsItsCurvatureExactly) {
    SetAngle(10);
    opt.FixedFlags[3] = true;
    const Real c3 = sys->Surface(3).Curvature, r3 = sys->Surface(3).Radius;
    const std::vector<Real> before = Curvatures(*sys);
    for (SolveMethod method : {SolveMethod::NormalEquations, SolveMethod::QR})
        ASSERT_TRUE(opt.Cycle(method, *sys, scratch, *spots, compute));
    EXPECT_EQ(opt.CurvatureStep[3], 1e-20);
    EXPECT_EQ(sys->Surface(3).Curvature, c3);
    EXPECT_EQ(sys->Surface(3).Radius, r3);
    const std::vector<Real> after = Curvatures(*sys);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_NE(after[i], before[i]);
}

// The first cycle before any set data takes the current system as its work copy, so the
// restores of the surface steps give back the current system, not an empty one.
TEST_F(SpotOptimisationTest, CycleBeforeSetDataKeepsTheSystem) {
    SetAngle(10);
    const std::string name = sys->SystemName;
    const Real before = Rms();
    ASSERT_TRUE(opt.Cycle(SolveMethod::NormalEquations, *sys, scratch, *spots, compute));
    EXPECT_TRUE(opt.DataSet());
    EXPECT_EQ(sys->GetSurfaceCount(), 6);
    EXPECT_EQ(sys->SystemName, name);
    EXPECT_EQ(opt.Grid.Cell(0, 6), "6　面");
    ASSERT_TRUE(ComputeParaxial(*sys, scratch));
    sys->ImageDistance = sys->BackFocus[0];
    EXPECT_LT(Rms(), before);
}

// A surface step that makes a ray fail: the ray is left out of every row, and the other
// rays keep their place and their derivatives.
TEST_F(SpotOptimisationTest, RaysAreMatchedByGridPlace) {
    SetAngle(10);
    ASSERT_TRUE(opt.BuildEquations(*sys, scratch, *spots, compute));
    const std::vector<int> places = opt.RayPlaces;
    const int q = opt.RayEquationCount;
    ASSERT_GT(q, 100);
    const int lost = places[5];  // valid in the base walk
    const int lostField = lost / (10 * 81) + 1, lostLine = lost / 81 % 10, lostRay = lost % 81 + 1;
    const Real c2 = sys->Surface(2).Curvature;
    const DMatrix J = opt.Jacobian;
    const std::vector<double> W = opt.WantedChanges;
    auto failOnStepOfSurface2 = [&] {
        if (!ComputeSpots(*sys, scratch, *spots)) return false;
        if (sys->Surface(2).Curvature != c2) spots->Spot().SpotY.at(lostField, lostLine, lostRay) = FailedRayMark;
        return true;
    };
    ASSERT_TRUE(opt.BuildEquations(*sys, scratch, *spots, failOnStepOfSurface2));
    ASSERT_EQ(opt.RayEquationCount, q - 1);
    for (int k = 0, j = 0; k < q; ++k) {
        if (places[k] == lost) continue;
        ASSERT_EQ(opt.RayPlaces[j], places[k]);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(opt.Jacobian(j, i), J(k, i));
        EXPECT_EQ(opt.WantedChanges[j], W[k]);
        ++j;
    }
    // The aberration rows follow the rays that are left.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(opt.Jacobian(q - 1, i), J(q, i));
    EXPECT_EQ(opt.WantedChanges[q - 1], W[q]);
}

// Without the chief rays nothing is measured: the radius is missing, not 0.
TEST_F(SpotOptimisationTest, RmsRadiusOfASpotWithoutRaysIsMissing) {
    SetAngle(10);
    const Real rms = Rms();
    EXPECT_GT(rms, 0);
    EXPECT_FALSE(IsFailedMark(rms));
    for (int f = 1; f <= 3; ++f) spots->Spot().SpotY.at(f, 0, spots->CentreRay()) = FailedRayMark;
    EXPECT_TRUE(IsFailedMark(SpotRmsRadius(*spots, sys->LastLine)));
}

TEST(SpotOptimisationFlat, IndeterminateForAFreeFlatSurfaceLeavesTheSystemUntouched) {
    TOptSystem scratch;
    auto sys = LoadExample("singlet.lns", scratch);  // plano-convex: surface 2 is flat
    auto spots = std::make_unique<TSpotData>();
    TSpotOptimisation opt;
    const SpotComputation compute = [&] { return ComputeSpots(*sys, scratch, *spots); };
    std::vector<std::string> shown;
    SetMessageSink([&](const std::string& t) { shown.push_back(t); });
    opt.SetData(*sys);
    ASSERT_TRUE(opt.BuildEquations(*sys, scratch, *spots, compute));
    EXPECT_EQ(opt.CurvatureStep[2], 0);
    const auto beforeSolve = LensDataBytes(*sys);
    EXPECT_FALSE(opt.Cycle(SolveMethod::NormalEquations, *sys, scratch, *spots, compute));
    // The message names the flat surface and the ways out.
    EXPECT_EQ(shown, std::vector<std::string>{"不定です。面2は平面(曲率0)なので曲率の増分が0になり、変化がありません。"
                                              "この面をFIXにするか、減衰最小二乗法を選んで下さい。"});
    EXPECT_EQ(LensDataBytes(*sys), beforeSolve);
    EXPECT_EQ(Curvatures(*sys), Curvatures(*opt.WorkSystem));

    // Fixing the flat surface leaves it out of the solve.
    opt.FixedFlags[2] = true;
    EXPECT_TRUE(opt.Cycle(SolveMethod::NormalEquations, *sys, scratch, *spots, compute));
    EXPECT_EQ(sys->Surface(2).Curvature, 0);
    SetMessageSink(nullptr);
}

TEST(SpinRules, SteppingOfTheSpinButtons) {
    double f = 0.001;
    IncrementFractionUp(f);
    EXPECT_EQ(f, 0.002);
    IncrementFractionDown(f);
    EXPECT_EQ(f, 0.001);
    IncrementFractionDown(f);
    EXPECT_DOUBLE_EQ(f, 0.0009);
    IncrementFractionUp(f);
    EXPECT_DOUBLE_EQ(f, 0.001);
    EXPECT_EQ(IncrementFractionText(0.001), "0.1");

    double d = 0;
    EXPECT_EQ(DampingFactorUp(d, "0", "1E+1"), "1E+1");
    EXPECT_EQ(d, 10);
    EXPECT_EQ(DampingFactorUp(d, "1E+1", "1E+1"), "1.0E+02");
    EXPECT_EQ(d, 100);
    EXPECT_EQ(DampingFactorDown(d, "1.0E+02"), "1.0E+01");
    EXPECT_EQ(d, 10);
    EXPECT_EQ(DampingFactorDown(d, "1.0E+01"), "0");
    EXPECT_EQ(d, 0);
    d = 5;  // the decision reads the field, the value comes from the factor
    EXPECT_EQ(DampingFactorUp(d, "1e+1", "1e+1"), "5.0E+01");

    EXPECT_EQ(CorrectionAngleUp(1), "2");
    EXPECT_EQ(CorrectionAngleUp(0.9L), "1");
    EXPECT_EQ(CorrectionAngleDown(2), "1");
    EXPECT_EQ(CorrectionAngleDown(1), "0.9");
    EXPECT_EQ(CorrectionAngleDown(0.1L), "0");
    EXPECT_EQ(TenthsUp(9), 9);
    EXPECT_EQ(TenthsDown(0), 0);

    double inc = 2e-6;
    CurvatureIncrementDown(inc);
    EXPECT_EQ(inc, 1e-6);
    CurvatureIncrementDown(inc);
    EXPECT_EQ(inc, 1e-6);
    CurvatureIncrementUp(inc);
    EXPECT_EQ(inc, 2e-6);

    double w = 0.15;
    WeightDown(w);
    EXPECT_EQ(w, 0);
    WeightDown(w);
    EXPECT_EQ(w, 0);
    WeightUp(w);
    EXPECT_DOUBLE_EQ(w, 0.1);
    w = 1;
    for (int i = 0; i < 10; ++i) WeightDown(w);
    EXPECT_EQ(w, 0);
}

}  // namespace
