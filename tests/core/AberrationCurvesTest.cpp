#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisSystems.h"
#include "analysis/CurveComputation.h"
#include "model/MathHelpers.h"
#include "trace/AberrationCurves.h"
#include "trace/RayTrace.h"

using namespace velm;
using namespace velm::testsys;

namespace {

class CurvesTest : public ::testing::Test {
protected:
    TOptSystem scratch;
    std::unique_ptr<TOptSystem> sys = Singlet(scratch);
    TD3Ray ray;

    void StartChief(Real angle) {
        ray.Reset();
        ray.PupilPos = sys->EntrancePupilPos;
        SetChiefRay(*sys, ray, angle);
    }
    Real FocalPlaneHeight() const {
        return ray.Dir.y / ray.Dir.x * (sys->BackFocus[0] - ray.Pos.x) + ray.Pos.y;
    }
};

TEST_F(CurvesTest, SphericalAberrationSamplesAreTheTracedRays) {
    TCurveTables t;
    ComputeSphericalAberrationTab(*sys, t);
    const Real q = sys->BeamDiameter / 2 / 39;
    for (int line = 0; line <= 2; ++line) {
        EXPECT_EQ(t.SACurve[line][1], sys->BackFocus[line] - sys->BackFocus[0]);
        for (int j : {2, 17, 40}) {
            ray.Reset();
            ray.PupilPos = sys->EntrancePupilPos;
            ray.SetParallel((j - 1) * q);
            ASSERT_TRUE(TraceRay(*sys, ray, line));
            EXPECT_EQ(t.SACurve[line][j], ray.Pos.x - ray.Dir.x / ray.Dir.y * ray.Pos.y - sys->BackFocus[0]);
            if (line == 0) {
                EXPECT_EQ(t.SineCondition[j], -(j - 1) * q / ray.Dir.y - sys->FocalLength[0]);
            }
        }
    }
    EXPECT_EQ(t.SineCondition[1], 0);
    // An undercorrected singlet: the aberration grows with the square of the height and
    // joins the paraxial focus continuously.
    EXPECT_LT(t.SACurve[0][40], 0);
    EXPECT_NEAR(t.SACurve[0][3] / t.SACurve[0][2], 4.0, 0.02);
    EXPECT_NEAR(t.SACurve[0][40] / t.SACurve[0][2], 39.0 * 39.0, 39.0 * 39.0 * 0.1);
    // Blue focuses closer than red.
    EXPECT_LT(t.SACurve[2][1], 0);
    EXPECT_GT(t.SACurve[1][1], 0);
}

TEST_F(CurvesTest, FieldCurvesAreTheTracedChiefRays) {
    const Real aMax = 12;
    TCurveTables t;
    ComputeAstigmatismTab(*sys, t, aMax);
    ComputeDistortionTab(*sys, t, aMax);
    ComputeLateralColourTab(*sys, t, aMax);
    for (int j : {2, 25, 40}) {
        const Real a = aMax * (j - 1) / 39;
        StartChief(a);
        ray.DiffTrace = 1;
        ray.ResetDifferential();
        ASSERT_TRUE(TraceRay(*sys, ray, 0));
        EXPECT_EQ(t.TanCurve[j], ray.TanFocusX - sys->BackFocus[0]);
        EXPECT_EQ(t.SagCurve[j], ray.SagFocusX - sys->BackFocus[0]);

        StartChief(a);
        ASSERT_TRUE(TraceRay(*sys, ray, 0));
        const Real y0 = FocalPlaneHeight();
        const Real ideal = std::tan(a * Pi / 180) * sys->FocalLength[0];
        EXPECT_NEAR(t.DistCurve[j], (std::fabs(y0) - std::fabs(ideal)) / std::fabs(ideal) * 100, 1e-12);
        for (int line = 1; line <= 2; ++line) {
            StartChief(a);
            ASSERT_TRUE(TraceRay(*sys, ray, line));
            EXPECT_EQ(t.LatColour[line][j], y0 - FocalPlaneHeight());  // the window's sign
        }
        EXPECT_EQ(t.LatColour[0][j], 0);
    }
    for (const auto* c : {&t.TanCurve, &t.SagCurve, &t.DistCurve}) EXPECT_EQ((*c)[1], 0);
    // A positive singlet with the stop in contact: pincushion-free field, inward-curving
    // tangential field beyond the sagittal one.
    EXPECT_LT(t.TanCurve[40], t.SagCurve[40]);
    EXPECT_LT(t.TanCurve[40], 0);
}

TEST_F(CurvesTest, CurveStopsBeforeItsFirstFailedRay) {
    sys->Surface(2).Diameter = 17.2L;  // clips the rim rays at the second surface
    TCurveTables t;
    ComputeSphericalAberrationTab(*sys, t);
    const int n = LeadingValidSamples(t.SACurve[0]);
    ASSERT_GT(n, 20);
    ASSERT_LT(n, 40);
    for (int j = n + 1; j <= 40; ++j) {
        EXPECT_TRUE(IsFailedMark(t.SACurve[0][j])) << j;
        EXPECT_TRUE(IsFailedMark(t.SineCondition[j])) << j;
    }
    EXPECT_EQ(LeadingValidSamples(t.SineCondition), n);
}

TEST_F(CurvesTest, FailedChiefRaysMarkTheirSamplesMissing) {
    sys->Surface(2).Diameter = 6;  // the chief ray of large fields misses the second surface's aperture
    TCurveTables t;
    ComputeAstigmatismTab(*sys, t, 60);
    ComputeDistortionTab(*sys, t, 60);
    ComputeLateralColourTab(*sys, t, 60);
    EXPECT_FALSE(IsFailedMark(t.DistCurve[2]));
    for (const auto* c : {&t.TanCurve, &t.SagCurve, &t.DistCurve, &t.LatColour[0], &t.LatColour[2]})
        EXPECT_TRUE(IsFailedMark((*c)[40]));
}

TEST_F(CurvesTest, FiniteObjectHasNoSineConditionOffence) {
    sys->ObjectDistance = -500;
    Paraxial(*sys, scratch);
    TLineCurves sa{};
    TAberrationCurve osc{};
    SphericalAberrationCurves(*sys, sa, osc);
    for (int j = 1; j <= 40; ++j) EXPECT_EQ(osc[j], 0);
    // The rays start from the axial object point and join the paraxial image of the
    // finite object continuously.
    EXPECT_NEAR(sa[0][3] / sa[0][2], 4.0, 0.02);
}

TEST_F(CurvesTest, OnlyWhatTheMethodsComputeIsWritten) {
    auto one = Singlet(scratch, 1);
    TLineCurves sa, lat;
    for (auto& c : sa) c.fill(7);
    for (auto& c : lat) c.fill(7);
    TAberrationCurve osc{}, dist;
    dist.fill(7);
    SphericalAberrationCurves(*one, sa, osc);
    LateralColourCurves(*one, lat, 10);
    DistortionCurve(*one, dist, 0);  // every sample on the axis: ideal height 0
    EXPECT_NE(sa[0][40], 7);
    EXPECT_EQ(sa[1][40], 7);
    EXPECT_EQ(lat[0][40], 0);
    EXPECT_EQ(lat[1][40], 7);
    EXPECT_EQ(dist[1], 0);
    for (int j = 2; j <= 40; ++j) EXPECT_EQ(dist[j], 7);
}

TEST(Curves, ParaboloidMirrorHasNoSphericalAberration) {
    TOptSystem scratch;
    auto sys = Paraboloid(scratch);
    TLineCurves sa{};
    TAberrationCurve osc{};
    SphericalAberrationCurves(*sys, sa, osc);
    EXPECT_NEAR(sys->BackFocus[0], -100, 1e-12);
    for (int j = 1; j <= 40; ++j) EXPECT_NEAR(sa[0][j], 0, 1e-12) << j;
}

}  // namespace
