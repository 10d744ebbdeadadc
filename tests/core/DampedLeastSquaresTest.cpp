// The damped least-squares optimiser: its merit against the spot diagram and the change
// table, and its runs on the example lenses, a disturbed triplet and flat plates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DesignExamples.h"
#include "analysis/SpotDiagram.h"
#include "design/CorrectionTargets.h"
#include "design/DampedLeastSquares.h"
#include "design/DlsPresets.h"
#include "design/IndeterminateNote.h"
#include "design/LeastSquaresCorrection.h"
#include "design/SpotOptimisation.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "trace/Paraxial.h"

using namespace velm;

namespace {

constexpr auto LoadExample = velm::test::LoadFocusedExample;

// Messages shown while it lives.
struct MessageLog {
    std::vector<std::string> shown;
    MessageLog() { SetMessageSink([this](const std::string& t) { shown.push_back(t); }); }
    ~MessageLog() { SetMessageSink(nullptr); }
};

// RMS spot radius as the spot diagram measures it: 9 x 9 rays, fields 0, -A/2, -A, the
// image plane at the paraxial focus after a full paraxial computation.
Real SpotDiagramRms(TOptSystem& sys, TOptSystem& scratch, Real angle) {
    EXPECT_TRUE(ComputeParaxial(sys, scratch));
    sys.ImageDistance = sys.BackFocus[0];
    auto spots = std::make_unique<TSpotData>();
    spots->GridSide = 9;
    spots->SpotAngle = angle;
    EXPECT_TRUE(ComputeSpots(sys, scratch, *spots));
    return SpotRmsRadius(*spots, sys.LastLine);
}

TDlsSpotOptions Options(Real angle, int cycles) {
    TDlsSpotOptions o;
    o.FieldAngle = angle;
    o.Cycles = cycles;
    return o;
}

void ExpectMeritNeverRises(const std::vector<TDlsCycle>& h) {
    for (size_t i = 1; i < h.size(); ++i) {
        if (h[i].FieldAngle != h[i - 1].FieldAngle) continue;  // the whole field opens
        EXPECT_LE(h[i].Merit, h[i - 1].Merit) << "cycle " << h[i].Cycle;
    }
}

// The merit's rays are the spot diagram's: with its fields (0, A/2, A) and grid, the RMS
// radius of the start is the spot diagram's own, ray for ray (the grid's corners are stopped
// by the stop in both).
TEST(DampedLeastSquares, MeritRaysAreTheSpotDiagramRays) {
    TOptSystem scratch;
    for (Real angle : {0.0L, 10.0L, 20.0L}) {
        auto sys = LoadExample("cooke-triplet.lns", scratch);
        TDlsSpotOptions o = Options(angle, 1);
        o.FieldFractions = {0, 0.5L, 1};
        TDlsMerit merit(*sys, SpotMeritSettings(*sys, o));
        TDlsEvaluation e;
        merit.Evaluate(merit.StartValues(), e);
        ASSERT_TRUE(e.Valid);
        EXPECT_EQ(e.PassedRays, merit.RaySetSize());
        EXPECT_NEAR(e.RmsSpot, SpotDiagramRms(*sys, scratch, angle), 1e-15L) << angle;
        // The spot part of the merit is the mean square radius; the focal length is held.
        EXPECT_NEAR(e.Merit, e.RmsSpot * e.RmsSpot, 1e-12L);
        EXPECT_NEAR(e.FocalLength, sys->FocalLength[0], 1e-12L);
    }
}

// The start of a run from flat plates has no focal length; the focal-length term is then
// its target in power form, f_t (1 - f_t / f) = f_t.
TEST(DampedLeastSquares, FocalLengthTermIsFiniteWithoutPower) {
    TOptSystem scratch;
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    for (int i = 1; i <= 6; ++i) sys->Surface(i).SetCurvatureValue(0);
    TDlsSpotOptions o = Options(20, 1);
    o.FocalLength = 50;
    TDlsMerit merit(*sys, SpotMeritSettings(*sys, o));
    TDlsEvaluation e;
    merit.Evaluate(merit.StartValues(), e);
    ASSERT_TRUE(e.Valid);
    EXPECT_FALSE(e.AtFocus);
    EXPECT_TRUE(IsFailedMark(e.FocalLength));
    EXPECT_EQ(e.Residuals.back(), 50);
    // Holding the start's focal length needs one.
    EXPECT_THROW(TDlsMerit(*sys, SpotMeritSettings(*sys, Options(20, 1))), VelmError);
}

// A ray of the merit lost on the way counts the penalty, which is larger than any error
// of the start: a lens that loses rays never looks better than one that keeps them.
TEST(DampedLeastSquares, LostRaysCountThePenalty) {
    TOptSystem scratch;
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    TDlsMerit merit(*sys, SpotMeritSettings(*sys, Options(20, 1)));
    TDlsEvaluation start, lost;
    merit.Evaluate(merit.StartValues(), start);
    Real largest = 0;
    for (size_t r = 0; r + 1 < start.Residuals.size(); ++r) largest = std::max(largest, std::fabs(start.Residuals[r]));
    const Real w = 1 / std::sqrt(static_cast<Real>(merit.RaySetSize()));
    EXPECT_GT(merit.Penalty() * w, 5 * largest);

    // Surface 1 of radius 2 mm: the rim of a 12.5 mm beam cannot meet it.
    std::vector<Real> x = merit.StartValues();
    x[0] = 0.5L;
    merit.Evaluate(x, lost);
    ASSERT_TRUE(lost.Valid);
    const int lostRays = merit.RaySetSize() - lost.PassedRays;
    EXPECT_GT(lostRays, 0);
    EXPECT_GE(lost.Merit, 2 * lostRays * merit.Penalty() * merit.Penalty() / merit.RaySetSize());
}

// Twenty cycles at the examples' fields: the merit never rises, the spot (of the merit and
// of the spot diagram) ends smaller and the focal length stays within 0.1 %. The plane
// surfaces of the double Gauss are variables like the others.
TEST(DampedLeastSquares, ExamplesNeverGetWorse) {
    struct Case {
        const char* file;
        Real angle;
        int variables;
    };
    for (const Case& c : {Case{"cooke-triplet.lns", 20, 6}, Case{"double-gauss.lns", 14, 10}}) {
        SCOPED_TRACE(c.file);
        TOptSystem scratch;
        auto sys = LoadExample(c.file, scratch);
        const Real f0 = sys->FocalLength[0];
        const Real rms0 = SpotDiagramRms(*sys, scratch, c.angle);
        MessageLog messages;
        TDampedLeastSquares dls(*sys, SpotMeritSettings(*sys, Options(c.angle, 20)));
        EXPECT_EQ(dls.Merit().VariableCount(), c.variables);  // the plane stop in air bends nothing
        dls.Run();
        const std::vector<TDlsCycle>& h = dls.History();
        EXPECT_GE(h.back().Cycle, 10);
        ExpectMeritNeverRises(h);
        EXPECT_LT(h.back().RmsSpot, 0.95L * h.front().RmsSpot);
        for (const TDlsCycle& cycle : h) EXPECT_NEAR(cycle.FocalLength, f0, f0 * 1e-3L);
        dls.ApplyTo(*sys, scratch);
        EXPECT_LT(SpotDiagramRms(*sys, scratch, c.angle), rms0);
        EXPECT_NEAR(sys->FocalLength[0], f0, f0 * 1e-3L);
        EXPECT_TRUE(messages.shown.empty());
    }
}

// The triplet with its six curvatures disturbed by 3 to 10 %: the spot at least halved,
// the focal length held within 0.1 %.
TEST(DampedLeastSquares, DisturbedTripletRecovers) {
    TOptSystem scratch;
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    const Real factor[6] = {0.97L, 1.05L, 1.08L, 0.93L, 0.96L, 1.10L};
    for (int i = 1; i <= 6; ++i) sys->Surface(i).SetCurvatureValue(sys->Surface(i).Curvature * factor[i - 1]);
    const Real rms0 = SpotDiagramRms(*sys, scratch, 20);
    const Real f0 = sys->FocalLength[0];
    TDampedLeastSquares dls(*sys, SpotMeritSettings(*sys, Options(20, 20)));
    dls.Run();
    ExpectMeritNeverRises(dls.History());
    EXPECT_LT(dls.History().back().RmsSpot, dls.History().front().RmsSpot / 2);
    dls.ApplyTo(*sys, scratch);
    EXPECT_LT(SpotDiagramRms(*sys, scratch, 20), rms0 / 2);
    EXPECT_NEAR(sys->FocalLength[0], f0, f0 * 1e-3L);
}

// From flat plates (the example's glasses, thicknesses and stop) to a working triplet of
// focal length 50: the form comes from half the field, then the whole field; the spot
// ends within twice the example's.
TEST(DampedLeastSquares, FlatPlatesBecomeATriplet) {
    TOptSystem scratch;
    auto example = LoadExample("cooke-triplet.lns", scratch);
    const Real exampleRms = SpotDiagramRms(*example, scratch, 20);
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    for (int i = 1; i <= 6; ++i) sys->Surface(i).SetCurvatureValue(0);
    TDlsSpotOptions o = Options(20, 100);
    o.FocalLength = 50;
    TDampedLeastSquares dls(*sys, SpotMeritSettings(*sys, o));
    EXPECT_EQ(dls.History().front().FieldAngle, 10);
    dls.Run();
    ExpectMeritNeverRises(dls.History());
    EXPECT_EQ(dls.History().back().FieldAngle, 20);
    dls.ApplyTo(*sys, scratch);
    EXPECT_NEAR(sys->FocalLength[0], 50, 0.05L);
    EXPECT_LT(SpotDiagramRms(*sys, scratch, 20), 2 * exampleRms);
    // A Cooke triplet: positive, negative, positive.
    auto power = [&](int first) {
        const Real n = sys->Medium(first).Index[0];
        return (n - 1) * (sys->Surface(first).Curvature - sys->Surface(first + 1).Curvature);
    };
    EXPECT_GT(power(1), 0);
    EXPECT_LT(power(3), 0);
    EXPECT_GT(power(5), 0);
}

// The merit of the correction window's targets: at the start it is the sum of the squared
// base values of the change table (focal length and back focus held at theirs), and a run
// never raises it.
TEST(DampedLeastSquares, CorrectionTargetsMerit) {
    TOptSystem scratch;
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    TLeastSquaresCorrection lsm;
    lsm.FieldAngle = 10;
    lsm.BuildChangeTable(*sys, scratch);
    std::array<double, 14> weights;
    weights.fill(1.0);
    TDampedLeastSquares dls(*sys, CorrectionMeritSettings(*sys, 10, weights, 0, 0, {}, 2));
    Real expected = 0;
    for (int t = 0; t < 14; ++t)
        if (t != 0 && t != 3) expected += lsm.BaseValue[t] * lsm.BaseValue[t];
    EXPECT_NEAR(dls.History().front().Merit, expected, expected * 1e-12L);
    dls.Run();
    ExpectMeritNeverRises(dls.History());
    EXPECT_LT(dls.History().back().Merit, dls.History().front().Merit / 2);
}

// Thickness variables under a minimum: the thin negative element (0.975 mm) is made
// thicker, centre and edge, while the spot is still corrected.
TEST(DampedLeastSquares, ThicknessMinimumHolds) {
    TOptSystem scratch;
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    TDlsSpotOptions o = Options(14, 20);
    o.VaryThickness = true;
    o.MinThickness = 1.5L;
    const TDlsSettings settings = SpotMeritSettings(*sys, o);
    EXPECT_EQ(settings.Variables.size(), 11u);  // six curvatures, five spaces
    TDampedLeastSquares dls(*sys, settings);
    dls.Run();
    ExpectMeritNeverRises(dls.History());
    dls.ApplyTo(*sys, scratch);
    for (int i : {1, 3, 5}) {
        const TOpticalSurface& a = sys->Surface(i);
        const TOpticalSurface& b = sys->Surface(i + 1);
        const Real rim = std::max(a.Diameter, b.Diameter) / 2;
        EXPECT_GT(sys->Medium(i).Thickness, 1.45L) << i;
        EXPECT_GT(sys->Medium(i).Thickness + SurfaceSag(b, rim, 0) - SurfaceSag(a, rim, 0), 1.45L) << i;
    }
}

// A variable that changes nothing, or two that change the same, never makes the run
// indeterminate: the step is only damped.
TEST(DampedLeastSquares, SingularProblemsOnlyDampTheStep) {
    TOptSystem scratch;
    auto sys = LoadExample("singlet.lns", scratch);  // plane back surface
    MessageLog messages;
    TDlsSettings s = SpotMeritSettings(*sys, Options(5, 5));
    s.Variables.push_back(s.Variables.front());  // the same curvature twice
    TDampedLeastSquares dls(*sys, s);
    dls.Run();
    EXPECT_GE(dls.History().back().Cycle, 1);
    ExpectMeritNeverRises(dls.History());
    EXPECT_TRUE(messages.shown.empty());
}

// The user's stop ends the run at once with the last accepted step.
TEST(DampedLeastSquares, StopKeepsTheLastAcceptedStep) {
    TOptSystem scratch;
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    TDampedLeastSquares dls(*sys, SpotMeritSettings(*sys, Options(20, 20)));
    int evaluations = 0;
    dls.KeepGoing = [&] { return ++evaluations < 20; };
    std::vector<Real> accepted;
    dls.CycleDone = [&](const TDlsCycle&) { accepted = dls.Values(); };
    EXPECT_EQ(dls.Run(), DlsStop::Stopped);
    EXPECT_GE(dls.History().back().Cycle, 1);
    EXPECT_LT(dls.History().back().Cycle, 20);
    EXPECT_EQ(dls.Values(), accepted);
}

TEST(DampedLeastSquares, NothingToVary) {
    TOptSystem scratch;
    auto sys = LoadExample("cooke-triplet.lns", scratch);
    TDlsSpotOptions o = Options(10, 5);
    o.Fixed.assign(7, true);
    EXPECT_THROW(TDampedLeastSquares(*sys, SpotMeritSettings(*sys, o)), VelmError);
}

// "不定です。" of the change-table methods goes on with the surfaces at fault.
TEST(IndeterminateNote, NamesTheSurfaces) {
    TOptSystem sys;
    sys.SetSurfaceCount(4);
    for (int i = 1; i <= 4; ++i) sys.Surface(i).SetCurvatureValue(0.01L * i);
    sys.Surface(2).SetCurvatureValue(0);
    sys.Surface(4).SetCurvatureValue(0);
    DMatrix A(3, 4);
    for (int k = 0; k < 3; ++k) {
        A(k, 0) = 1 + k;
        A(k, 2) = 2 + 2 * k;  // twice column 0
    }
    const std::vector<int> surfaces{1, 2, 3, 4};
    EXPECT_EQ(SingularSurfacesNote(A, 3, surfaces, 1, sys, "をFIXにする", ""),
              "面2, 4は平面(曲率0)なので曲率の増分が0になり、変化がありません。これらの面をFIXにするか、"
              "減衰最小二乗法を選んで下さい。");
    A(0, 1) = A(0, 3) = 1;
    EXPECT_EQ(SingularSurfacesNote(A, 3, surfaces, 2, sys, "をFIXにする", ""),
              "面3の変化が他の面の変化と独立ではありません。減衰最小二乗法を選んで下さい。");
    sys.Surface(2).SetCurvatureValue(0.5L);
    A(0, 1) = 0;
    EXPECT_EQ(SingularSurfacesNote(A, 3, surfaces, 1, sys, "をFIXにする", ""),
              "面2は曲率の増分で何も変わりません。この面をFIXにするか、減衰最小二乗法を選んで下さい。");
}

}  // namespace
