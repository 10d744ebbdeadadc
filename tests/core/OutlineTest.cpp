#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/MathHelpers.h"
#include "model/Outline.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"

using namespace velm;

namespace {

constexpr Real Tol = 1e-12L;

// n surfaces of diameter 20, 5 apart, alternately curved.
std::unique_ptr<TOptSystem> Chain(int n) {
    auto sys = std::make_unique<TOptSystem>();
    sys->SetSurfaceCount(static_cast<uint8_t>(n));
    sys->SetWavelengthCount(1);
    for (int i = 1; i <= n; ++i) {
        sys->Surface(i).Diameter = 20;
        sys->Surface(i).SetCurvatureValue(i % 2 ? 0.02L : -0.03L);
        sys->Medium(i).Thickness = 5;
    }
    sys->ImageSurface().Diameter = 20;
    sys->BackFocus[0] = 30;
    return sys;
}

void ExpectPoint(const Vec3& p, Real x, Real y, Real z) {
    EXPECT_NEAR(p.x, x, Tol);
    EXPECT_NEAR(p.y, y, Tol);
    EXPECT_NEAR(p.z, z, Tol);
}

// Every model point of the layout of surfaces 1..N and the image surface.
std::vector<Vec3> AllPoints(TOptSystem& sys, int surface) {
    TOpticalSurface& s = surface == sys.GetSurfaceCount() + 1 ? sys.ImageSurface() : sys.Surface(surface);
    std::vector<Vec3> v;
    for (int i = 1; i <= RimPointCount; ++i) v.push_back(s.RimPoints[i]);
    for (int i = 1; i <= ProfilePoints; ++i) {
        v.push_back(s.ProfileY[i]);
        v.push_back(s.ProfileZ[i]);
    }
    return v;
}

}  // namespace

TEST(Outline, FlatRoundSurfaceSitsOnItsAxialPosition) {
    auto sys = Chain(2);
    TOpticalSurface& s = sys->Surface(2);
    s.SetCurvatureValue(0);
    BuildLayout(*sys);
    for (int i = 1; i <= RimPointCount; ++i) {
        EXPECT_NEAR(s.GetRimPoint(i, 'X'), 5, Tol);
        EXPECT_NEAR(std::hypot(s.GetRimPoint(i, 'Y'), s.GetRimPoint(i, 'Z')), 10, Tol);
    }
    ExpectPoint(s.RimPoints[1], 5, 10, 0);
    ExpectPoint(s.RimPoints[17], 5, 0, 10);  // the rim runs towards +Z
    ExpectPoint(s.ProfileY[1], 5, 10, 0);
    ExpectPoint(s.ProfileY[16], 5, 0, 0);
    ExpectPoint(s.ProfileY[31], 5, -10, 0);
    ExpectPoint(s.ProfileZ[1], 5, 0, 10);
    ExpectPoint(s.ProfileZ[31], 5, 0, -10);
    // The image surface lies the back focus behind the last surface.
    ExpectPoint(sys->ImageSurface().ProfileY[16], 35, 0, 0);
}

TEST(Outline, CurvedRoundProfilesFollowTheSag) {
    auto sys = Chain(1);
    TOpticalSurface& s = sys->Surface(1);
    BuildOutline(s);
    for (int i : {1, 7, 16, 25, 31}) {
        EXPECT_NEAR(s.ProfileY[i].x, SurfaceSag(s, s.ProfileY[i].y, 0), Tol);
        EXPECT_NEAR(s.ProfileZ[i].x, SurfaceSag(s, 0, s.ProfileZ[i].z), Tol);
    }
    EXPECT_GT(s.ProfileY[1].x, 1.0L);  // a curved surface of radius 50 and diameter 20
}

TEST(Outline, RectRimStartsAtEachCorner) {
    TOpticalSurface s;
    s.SetCurvatureValue(0.02L);
    s.ApertureOn = 1;
    s.ApertureShape = ShapeRect;
    s.ApertureHeight = 8;
    s.ApertureWidth = 4;
    BuildOutline(s);
    auto expectRim = [&](int i, Real y, Real z) {
        SCOPED_TRACE(i);
        ExpectPoint(s.RimPoints[i], SurfaceSag(s, y, z), y, z);
    };
    expectRim(1, 4, 2);
    expectRim(17, -4, 2);
    expectRim(33, -4, -2);
    expectRim(49, 4, -2);
    // The last point of each side stops one step short of the next corner.
    expectRim(16, -3.5L, 2);
    expectRim(32, -4, -1.75L);
    expectRim(48, 3.5L, -2);
    expectRim(64, 4, 1.75L);
    ExpectPoint(s.ProfileY[1], SurfaceSag(s, 4, 0), 4, 0);
    ExpectPoint(s.ProfileY[31], SurfaceSag(s, -4, 0), -4, 0);
    ExpectPoint(s.ProfileZ[1], SurfaceSag(s, 0, 2), 0, 2);
}

TEST(Outline, ApertureShiftAndTiltMoveThePointsButKeepTheirSag) {
    TOpticalSurface s;
    s.SetCurvatureValue(0.02L);
    s.ApertureOn = 1;
    s.ApertureShape = ShapeRect;
    s.ApertureHeight = 8;
    s.ApertureWidth = 4;
    s.ApertureShiftY = 1;
    s.ApertureTiltSin = 1;  // a quarter turn
    s.ApertureTiltCos = 0;
    BuildOutline(s);
    // Corner (4, 2) shifted to (5, 2), then turned to (-2, 5).
    ExpectPoint(s.RimPoints[1], SurfaceSag(s, 4, 2), -2, 5);
    ExpectPoint(s.ProfileY[16], SurfaceSag(s, 0, 0), 0, 1);
}

TEST(Outline, OvalAndUpperOvalRims) {
    TOpticalSurface s;
    s.SetCurvatureValue(0.02L);
    s.ApertureOn = 1;
    s.ApertureShape = ShapeOval;
    s.ApertureHeight = 6;
    s.ApertureWidth = 8;
    BuildOutline(s);
    ExpectPoint(s.RimPoints[1], SurfaceSag(s, 0, 4), 0, 4);  // the radicand is zero at the ends
    ExpectPoint(s.RimPoints[17], SurfaceSag(s, 3, 0), 3, 0);
    ExpectPoint(s.RimPoints[49], SurfaceSag(s, -3, 0), -3, 0);
    for (int i = 1; i <= RimPointCount; ++i) {
        const Vec3& p = s.RimPoints[i];
        EXPECT_NEAR(p.y * p.y / 9 + p.z * p.z / 16, 1, 1e-12L) << i;
    }

    s.ApertureShape = ShapeUpperOval;
    BuildOutline(s);
    ExpectPoint(s.RimPoints[17], SurfaceSag(s, 3, 0), 3, 0);
    for (int i = 33; i <= 64; ++i) {
        EXPECT_EQ(s.RimPoints[i].y, 0) << i;
        EXPECT_NEAR(s.RimPoints[i].z, -4 + (i - 33) * 0.25L, Tol);
    }
    ExpectPoint(s.ProfileY[1], SurfaceSag(s, 3, 0), 3, 0);
    for (int i = 16; i <= 31; ++i) ExpectPoint(s.ProfileY[i], SurfaceSag(s, 0, 0), 0, 0);
}

TEST(Outline, OvalEndsNeverTurnIntoNaN) {
    // Widths whose steps do not land exactly on +-w make the radicand round below zero.
    for (Real w : {0.3L, 0.7L, 1.1L, 3.3L, 7.7L}) {
        TOpticalSurface s;
        s.ApertureOn = 1;
        s.ApertureShape = ShapeOval;
        s.ApertureHeight = 0.9L;
        s.ApertureWidth = w;
        BuildOutline(s);
        for (int i = 1; i <= RimPointCount; ++i) ASSERT_FALSE(std::isnan(s.RimPoints[i].y)) << w << " " << i;
    }
}

TEST(Outline, ApertureFlagWithRoundShapeDrawsRound) {
    TOpticalSurface s;
    s.Diameter = 20;
    s.ApertureOn = 1;
    s.ApertureShape = ShapeRound;
    s.RimPoints[1] = {9, 9, 9};  // stale content from an earlier layout
    BuildOutline(s);
    ExpectPoint(s.RimPoints[1], 0, 10, 0);
    ExpectPoint(s.ProfileY[31], 0, -10, 0);
}

TEST(Outline, RoundFresnelIsDrawnAsZoneAndFlatPlate) {
    struct Case {
        Real curvature;
        bool edgeBehindVertex;
    };
    for (Case c : {Case{-0.05L, true}, Case{0.05L, false}}) {
        SCOPED_TRACE(c.edgeBehindVertex);
        auto sys = Chain(2);
        TOpticalSurface& s = sys->Surface(2);
        s.SetCurvatureValue(c.curvature);
        s.FresnelKind = 1;
        s.FresnelZeroZone = 3;
        BuildLayout(*sys);
        const Real zoneSag = SurfaceSag(s, 3, 0);
        ASSERT_EQ(zoneSag < 0, c.edgeBehindVertex);
        const Real plate = 5 + (zoneSag < 0 ? zoneSag : 0);
        for (int i = 1; i <= ProfilePoints; ++i) {
            const Real y = s.ProfileY[i].y;
            const Real expected = std::fabs(y) < 3 ? 5 + SurfaceSag(s, y, 0) : plate;
            EXPECT_NEAR(s.ProfileY[i].x, expected, Tol) << i;
            EXPECT_NEAR(s.ProfileZ[i].x, expected, Tol) << i;
        }
        for (int i = 1; i <= RimPointCount; ++i) EXPECT_NEAR(s.RimPoints[i].x, plate, Tol) << i;
    }
}

TEST(Outline, FresnelKindThreeUsesThePlainSag) {
    TOpticalSurface s;
    s.Diameter = 20;
    s.SetCurvatureValue(-0.05L);
    s.FresnelKind = 3;
    s.FresnelZeroZone = 3;
    BuildOutline(s);
    EXPECT_NEAR(s.ProfileY[1].x, SurfaceSag(s, 10, 0), Tol);
}

TEST(Outline, DecenteredSurfaceIsTurnedAndShifted) {
    TOpticalSurface s;
    s.Diameter = 20;
    s.DecenterOn = 1;
    const Real t = DegToRad(10);
    s.DecenterDirection = {std::cos(t), std::sin(t), 0};
    s.DecenterShift = {0.5L, 1, 0};
    BuildOutline(s);
    const Matrix3 d = MatrixFromDirection(s.DecenterDirection);
    const Vec3 top = d.TransposeTimes(Vec3{0, 10, 0}) + s.DecenterShift;
    ExpectPoint(s.ProfileY[1], top.x, top.y, top.z);
    EXPECT_LT(s.ProfileY[1].x, 0.5L - 1);  // the top leans against the light
}

TEST(Outline, AxisRotationTurnsOnlyTheSurfaceAndWhatFollows) {
    auto plain = Chain(5);
    auto turned = Chain(5);
    BuildLayout(*plain);
    const Real a = DegToRad(15);
    Matrix3 r;
    r.m[0][0] = std::cos(a), r.m[0][1] = std::sin(a);
    r.m[1][0] = -std::sin(a), r.m[1][1] = std::cos(a);
    r.m[2][2] = 1;
    turned->Surface(3).AxisRotationOn = 1;
    turned->Surface(3).RotationMatrix = r;
    BuildLayout(*turned);

    for (int k : {1, 2}) EXPECT_EQ(AllPoints(*turned, k), AllPoints(*plain, k)) << k;
    const Vec3 pivot = plain->Surface(3).ProfileY[16];
    ExpectPoint(pivot, 10, 0, 0);  // the vertex of surface 3
    for (int k : {3, 4, 5, 6}) {
        SCOPED_TRACE(k);
        const auto before = AllPoints(*plain, k), after = AllPoints(*turned, k);
        bool moved = false;
        for (size_t j = 0; j < before.size(); ++j) {
            const Vec3 expected = r.TransposeTimes(before[j] - pivot) + pivot;
            ExpectPoint(after[j], expected.x, expected.y, expected.z);
            moved = moved || std::fabs(after[j].y - before[j].y) > 1e-6L;
        }
        EXPECT_TRUE(moved);
    }
}

TEST(Outline, AxisShiftMovesTheSurfaceAndWhatFollows) {
    auto sys = Chain(3);
    sys->Surface(2).AxisShiftOn = 1;
    sys->Surface(2).AxisShift = {1, 2, 3};
    BuildLayout(*sys);
    ExpectPoint(sys->Surface(1).ProfileY[16], 0, 0, 0);
    ExpectPoint(sys->Surface(2).ProfileY[16], 6, 2, 3);
    ExpectPoint(sys->Surface(3).ProfileY[16], 11, 2, 3);
    ExpectPoint(sys->ImageSurface().ProfileY[16], 41, 2, 3);
}

TEST(Outline, MatrixRotatePlainAndTransposed) {
    Matrix3 m;
    m.m[0][1] = 1;   // x' = y
    m.m[1][2] = 1;   // y' = z
    m.m[2][0] = 1;   // z' = x
    Real x = 1, y = 2, z = 3;
    MatrixRotate(x, y, z, m, false);
    EXPECT_EQ((Vec3{x, y, z}), (Vec3{2, 3, 1}));
    MatrixRotate(x, y, z, m, true);
    EXPECT_EQ((Vec3{x, y, z}), (Vec3{1, 2, 3}));
}

TEST(Outline, ViewOperations) {
    auto sys = Chain(2);
    BuildLayout(*sys);
    ScaleLayout(*sys, 10);
    TOpticalSurface& s = sys->Surface(2);
    EXPECT_EQ(s.ViewProfileY[1], (IntPoint3{TruncToInt32(10 * s.ProfileY[1].x), 100, 0}));
    EXPECT_EQ(s.ViewProfileY[31].y, -100);

    const IntPoint3 before = s.ViewRimPoints[5];
    RotateView(*sys, 0, 0, 0);
    EXPECT_EQ(s.ViewRimPoints[5], before);
    EXPECT_EQ(s.ViewProfileY[1], (IntPoint3{TruncToInt32(10 * s.ProfileY[1].x), 100, 0}));

    // Rz Rx Ry: a quarter turn about Y takes +X to -Z, then a quarter turn about X takes -Z to +Y.
    EXPECT_EQ(RotateIntPoint({1000, 0, 0}, ViewRotationMatrix(Pi / 2, Pi / 2, 0)), (IntPoint3{0, 1000, 0}));
    EXPECT_EQ(RotateIntPoint({1000, 0, 0}, ViewRotationMatrix(0, Pi / 2, 0)), (IntPoint3{0, 0, -1000}));

    FlipViewDepth(*sys);
    ShiftView(*sys, 1, 2, 20000);
    EXPECT_EQ(s.ViewRimPoints[5], (IntPoint3{before.x + 1, before.y + 2, 20000 - before.z}));
}

TEST(Outline, OversizeViewValuesRaiseErrors) {
    auto sys = Chain(1);
    BuildLayout(*sys);
    EXPECT_THROW(ScaleLayout(*sys, 1e9L), ERangeError);  // 10 x 1e9 leaves the 32-bit range
    ScaleLayout(*sys, 1);
    EXPECT_THROW(ShiftView(*sys, 0, 2147483647, 0), EIntOverflow);
    EXPECT_THROW(SubInt32(-2, 2147483647), EIntOverflow);
}

TEST(Outline, OutlineAccessorsCheckTheirRange) {
    TOpticalSurface s;
    s.SetProfileY(31, 'Z', 2.5L);
    EXPECT_EQ(s.GetProfileY(31, 'Z'), 2.5L);
    s.SetViewRimPoint(64, 'X', -7);
    EXPECT_EQ(s.GetViewRimPoint(64, 'X'), -7);
    EXPECT_THROW(s.GetProfileY(0, 'X'), ERangeError);
    EXPECT_THROW(s.GetProfileZ(32, 'X'), ERangeError);
    EXPECT_THROW(s.GetRimPoint(65, 'Y'), ERangeError);
    EXPECT_THROW(s.SetViewProfileY(1, 'W', 0), ERangeError);
}
