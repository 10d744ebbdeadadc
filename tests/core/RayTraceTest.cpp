#include <gtest/gtest.h>

#include "TraceFixtures.h"
#include "model/MathHelpers.h"
#include "trace/RayTrace.h"

using namespace velm;
using namespace velm::tracetest;

namespace {

// One refracting sphere of radius R into glass of index n.
std::unique_ptr<TOptSystem> SingleSurface(Real R, Real n) {
    auto s = MakeSystem(1);
    SetCurvature(*s, 1, 1 / R);
    SetIndex(*s, 1, n);
    return s;
}

}  // namespace

TEST(TraceRay, SingleRefractingSurfaceFocusesNearTheParaxialImage) {
    const Real R = 50, n = 1.5L;
    auto sys = SingleSurface(R, n);
    TD3Ray ray;
    for (Real h : {1e-4L, 1e-3L}) {
        Launch(ray, *sys, h, 0, {1, 0, 0});
        ASSERT_TRUE(TraceRay(*sys, ray, 0));
        // Paraxial back focus n' / phi = n R / (n - 1); the real ray falls short by O(h^2).
        const Real focus = AxisCrossing(ray);
        EXPECT_LT(focus, n * R / (n - 1));
        EXPECT_CLOSE(focus, n * R / (n - 1), h * h);
        EXPECT_CLOSE(Dot(ray.Dir, ray.Dir), 1, 1e-17L);
    }
    // Along the axis: every table holds the vertex.
    Launch(ray, *sys, 0, 0, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_EQ(ray.GetHitHeight(1), 0);
    EXPECT_EQ(ray.GetHitX(1), 0);
    EXPECT_EQ(ray.DirL[2], 1);
}

TEST(TraceRay, ParaboloidMirrorHasNoSphericalAberration) {
    const Real R = -200;  // concave toward the incoming light
    auto sys = MakeSystem(1);
    SetCurvature(*sys, 1, 1 / R);
    sys->Surface(1).ConicOn = 1;
    sys->Surface(1).Conic = 0;
    SetIndex(*sys, 1, -1);
    TD3Ray ray;
    ClearFaults();
    for (Real h : {0.5L, 5.0L, 20.0L, 45.0L, -30.0L}) {
        Launch(ray, *sys, h, 0, {1, 0, 0});
        ASSERT_TRUE(TraceRay(*sys, ray, 0)) << h;
        EXPECT_LT(ray.Dir.x, 0);
        EXPECT_CLOSE(AxisCrossing(ray), R / 2, 1e-14L) << h;
    }
    EXPECT_FALSE(Faulted());
}

TEST(TraceRay, MirrorReflectsAboutTheNormal) {
    const Real c = -1 / 80.0L;
    auto sys = MakeSystem(1);
    SetCurvature(*sys, 1, c);
    SetIndex(*sys, 1, -1.0L);
    TD3Ray ray;
    const Vec3 d0{1, 0.1L, -0.05L};
    Launch(ray, *sys, 7, 3, d0);
    const Vec3 d = ray.Dir;
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    // Unit normal of the sphere at the hit point, computed here on its own.
    const Vec3& P = ray.Pos;
    Vec3 nrm{1 - c * P.x, -c * P.y, -c * P.z};
    const Real len = std::sqrt(Dot(nrm, nrm));
    nrm = (1 / len) * nrm;
    const Real cosI = Dot(d, nrm);
    const Vec3 expected = d - (2 * cosI) * nrm;
    EXPECT_CLOSE(ray.Dir.x, expected.x, 1e-17L);
    EXPECT_CLOSE(ray.Dir.y, expected.y, 1e-17L);
    EXPECT_CLOSE(ray.Dir.z, expected.z, 1e-17L);
    EXPECT_CLOSE(c * Dot(P, P) - 2 * P.x, 0, 1e-16L);  // on the sphere
}

TEST(TraceRay, FailedRaysCarryTheMark) {
    // Glass to air at a flat surface, 60 degrees inside n = 1.5: totally reflected.
    auto sys = MakeSystem(1);
    SetIndex(*sys, 0, 1.5L);
    TD3Ray ray;
    Launch(ray, *sys, 0, 0, {std::cos(DegToRad(60)), std::sin(DegToRad(60)), 0});
    EXPECT_FALSE(TraceRay(*sys, ray, 0));
    EXPECT_TRUE(ray.Failed());
    EXPECT_EQ(ray.Pos.y, FailedRayMark);

    // Vignetted by a small clear diameter, but passing once the range check is off.
    auto lens = SingleSurface(50, 1.5L);
    lens->Surface(1).Diameter = 4;
    Launch(ray, *lens, 2.5L, 0, {1, 0, 0});
    EXPECT_FALSE(TraceRay(*lens, ray, 0));
    EXPECT_EQ(ray.Pos.y, FailedRayMark);
    EXPECT_EQ(ray.GetHitHeight(1), 2.5L);  // tables keep what was reached
    lens->RayRangeCheck = 0;
    Launch(ray, *lens, 2.5L, 0, {1, 0, 0});
    EXPECT_TRUE(TraceRay(*lens, ray, 0));
    EXPECT_TRUE(ray.Passed());

    // A sphere the ray misses altogether.
    auto small = SingleSurface(2, 1.5L);
    small->RayRangeCheck = 0;
    Launch(ray, *small, 3, 0, {1, 0, 0});
    EXPECT_FALSE(TraceRay(*small, ray, 0));
}

TEST(TraceRay, LaunchPlaneIsThePupilOrTheTangentPlaneOfSurfaceOne) {
    auto sys = MakeSystem(2);
    sys->EntrancePupilPos = -40;  // pupil 40 in front of surface 1
    sys->Medium(1).Thickness = 10;
    const Vec3 dir{1, 0.2L, 0};
    TD3Ray ray;
    Launch(ray, *sys, 1, 0, dir);
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_CLOSE(ray.GetHitHeight(1), 1 + 40 * 0.2L, 1e-16L);
    EXPECT_CLOSE(ray.GetHitHeight(2), 1 + 50 * 0.2L, 1e-16L);
    sys->ApertureInput = 1;
    Launch(ray, *sys, 1, 0, dir);
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_CLOSE(ray.GetHitHeight(1), 1, 1e-16L);
    EXPECT_CLOSE(ray.GetHitHeight(2), 1 + 10 * 0.2L, 1e-16L);
}

TEST(TraceRay, MaxSinSqAccumulatesUntilReset) {
    auto sys = SingleSurface(50, 1.5L);
    sys->SinMax = 1;
    TD3Ray ray;
    Launch(ray, *sys, 10, 0, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    const Real sinSqIn = 0.04L;  // sin I = h / R
    EXPECT_CLOSE(ray.GetMaxSinSq(1), sinSqIn, 1e-17L);
    // A lower ray keeps the maximum; a steeper one raises it.
    ray.Pos = {0, 2, 0};
    ray.Dir = {1, 0, 0};
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_CLOSE(ray.GetMaxSinSq(1), sinSqIn, 1e-17L);
    ray.Pos = {0, 20, 0};
    ray.Dir = {1, 0, 0};
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_CLOSE(ray.GetMaxSinSq(1), 0.16L, 1e-17L);
    ray.Reset();
    EXPECT_EQ(ray.GetMaxSinSq(1), 0);
    // Off: nothing is kept.
    sys->SinMax = 0;
    Launch(ray, *sys, 10, 0, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_EQ(ray.GetMaxSinSq(1), 0);
}

TEST(TraceRay, SixtyFourSurfacesStoreTheLastDirectionInSlot65) {
    auto sys = MakeSystem(64);
    for (int k = 1; k <= 63; ++k) sys->Medium(k).Thickness = 1;
    TD3Ray ray;
    Launch(ray, *sys, 0, 0, {1, 0.01L, 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_EQ(ray.touchedSurfaces, 64);
    EXPECT_CLOSE(ray.DirM[65], 0.01L / std::sqrt(1.0001L), 1e-18L);
    EXPECT_CLOSE(ray.GetHitHeight(64), 0.63L, 1e-15L);
    ray.Reset();
    EXPECT_EQ(ray.DirM[65], 0);
    EXPECT_EQ(ray.GetHitHeight(64), 0);
    EXPECT_EQ(ray.touchedSurfaces, 0);
}

TEST(TraceRay, OpticalPathCountsEachMediumsIndex) {
    // Launch plane 20 in front of a glass plate (index 1.5, thickness 10) in a space of
    // index 1.2, then a mirror 5 behind it (the reflected space has index -1.2): a ray at
    // angle u crosses 20 / cos u, then 10 / cos u' in the glass, then 5 / cos u to the mirror.
    auto sys = MakeSystem(3);
    sys->EntrancePupilPos = -20;
    SetIndex(*sys, 0, 1.2L);
    SetIndex(*sys, 1, 1.5L);
    SetIndex(*sys, 2, 1.2L);
    SetIndex(*sys, 3, -1.2L);
    sys->Medium(1).Thickness = 10;
    sys->Medium(2).Thickness = 5;
    const Real u = DegToRad(12), uGlass = std::asin(1.2L * std::sin(u) / 1.5L);
    TD3Ray ray;
    Launch(ray, *sys, 1, 0, {std::cos(u), std::sin(u), 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_CLOSE(ray.OpticalPath, 1.2L * 25 / std::cos(u) + 1.5L * 10 / std::cos(uGlass), 1e-15L);
    // A start point behind surface 1 (a virtual launch plane) travels a negative path to it.
    sys->EntrancePupilPos = 3;
    Launch(ray, *sys, 0, 0, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_CLOSE(ray.OpticalPath, 1.2L * -3 + 1.5L * 10 + 1.2L * 5, 1e-15L);
    ray.Reset();
    EXPECT_EQ(ray.OpticalPath, 0);
}

TEST(TraceRay, DecenteredSurfaceIsUndoneAfterRefraction) {
    // A flat plate surface shifted sideways changes nothing; the recorded point is in
    // the undecentered frame, the height in the decentered one.
    auto sys = MakeSystem(1);
    SetIndex(*sys, 1, 1.5L);
    auto& s = sys->Surface(1);
    s.DecenterOn = 1;
    s.DecenterDirection = {1, 0, 0};
    s.DecenterShift = {0, 2, 0};
    TD3Ray ray;
    Launch(ray, *sys, 1, 0, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    EXPECT_EQ(ray.GetHitHeight(1), -1);
    EXPECT_EQ(ray.GetHitY(1), 1);
    EXPECT_EQ(ray.Pos.y, 1);
    // A tilted plane (10 degrees about z) refracts the axial ray into the meridional plane.
    const Real t = DegToRad(10);
    s.DecenterShift = {0, 0, 0};
    s.DecenterDirection = {std::cos(t), std::sin(t), 0};
    Launch(ray, *sys, 0, 0, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*sys, ray, 0));
    const Real refr = std::asin(std::sin(t) / 1.5L);  // angle to the tilted normal
    EXPECT_CLOSE(std::atan2(ray.Dir.y, ray.Dir.x), t - refr, 1e-17L);
    EXPECT_EQ(ray.Dir.z, 0);
}

TEST(RaySearch, ChiefRayStartsAtThePupilCentreWhenTheStopIsSurfaceOne) {
    auto sys = SingleSurface(50, 1.5L);
    TD3Ray ray;
    ray.Reset();
    SetChiefRay(*sys, ray, 10);
    EXPECT_EQ(ray.Pos, (Vec3{0, 0, 0}));
    EXPECT_CLOSE(ray.Dir.x, std::cos(DegToRad(10)), 1e-18L);
    EXPECT_CLOSE(ray.Dir.y, -std::sin(DegToRad(10)), 1e-18L);
    EXPECT_EQ(ray.Dir.z, 0);
}

TEST(RaySearch, ChiefRayOfARearStopCrossesItsCentre) {
    auto sys = MakeSystem(3);
    SetCurvature(*sys, 1, 1 / 40.0L);
    SetIndex(*sys, 1, 1.5L);
    sys->Medium(1).Thickness = 5;
    SetCurvature(*sys, 2, -1 / 60.0L);
    sys->Medium(2).Thickness = 20;
    sys->Surface(1).Diameter = 30;
    sys->Surface(2).Diameter = 30;
    sys->Surface(3).Diameter = 8;  // stop
    sys->StopSurface = 3;
    TD3Ray ray;
    ray.Reset();
    SetChiefRay(*sys, ray, 5);
    EXPECT_NE(ray.Pos.y, 0);
    TD3Ray check;
    Launch(check, *sys, ray.Pos.y, 0, ray.Dir);
    ASSERT_TRUE(TraceRay(*sys, check, 0));
    EXPECT_LE(std::fabs(check.GetHitHeight(3)), 0.01L);
}

TEST(RaySearch, LimitScans) {
    auto sys = SingleSurface(50, 1.5L);
    sys->Surface(1).Diameter = 10;
    TD3Ray given;
    given.Reset();
    given.Dir = {1, 0, 0};
    // Candidates step by 4 D / 800 = 0.05: the rim at 5 is a candidate and passes.
    EXPECT_EQ(UpperParallelLimit(*sys, given), 5);
    EXPECT_EQ(LowerParallelLimit(*sys, given), -5);
    EXPECT_EQ(UpperMeridionalLimit(*sys, 0, 0, -1e100L), 5);
    EXPECT_EQ(LowerSagittalLimit(*sys, 0, 0, -1e100L), -5);
    // Everything blocked behind surface 1: the scans give 0.
    auto blocked = MakeSystem(2);
    blocked->Surface(1).Diameter = 10;
    blocked->Surface(2).ApertureShape = ShapeRect;  // zero extent
    EXPECT_EQ(UpperParallelLimit(*blocked, given), 0);
    EXPECT_EQ(LowerMeridionalLimit(*blocked, 0, 0, -100), 0);
    EXPECT_EQ(UpperSagittalLimit(*blocked, 0, 0, -100), 0);
}

TEST(RaySearch, SagittalRimRays) {
    auto sys = SingleSurface(50, 1.5L);
    sys->Surface(1).Diameter = 10;
    TD3Ray ray;
    ray.Reset();
    SetSagittalRimRayFromBelow(*sys, ray, 0);
    EXPECT_EQ(ray.Pos, (Vec3{0, 0, -5}));
    EXPECT_EQ(ray.Dir, (Vec3{1, 0, 0}));
    SetSagittalRimRayFromAbove(*sys, ray, 0);
    EXPECT_EQ(ray.Pos, (Vec3{0, 0, 5}));
}
