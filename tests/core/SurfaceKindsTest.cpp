#include <gtest/gtest.h>

#include <functional>

#include "TraceFixtures.h"
#include "model/MathHelpers.h"
#include "model/SurfaceGeometry.h"
#include "platform/Errors.h"
#include "trace/RayTrace.h"
#include "trace/Surfaces.h"
#include "trace/surfaces/SurfaceKinds.h"

using namespace velm;
using namespace velm::tracetest;

namespace {

using SagFn = std::function<Real(Real, Real)>;

// Sags written out here from the surface definitions, independent of the trace.
Real ConicSag(Real c, Real K, Real h2) { return c * h2 / (1 + std::sqrt(1 - K * c * c * h2)); }

Real TorusSag(Real c, Real q, Real tilt, Real y, Real z) {
    const Real p = y * std::cos(tilt) + z * std::sin(tilt);
    const Real r = -y * std::sin(tilt) + z * std::cos(tilt);
    const Real f = ConicSag(c, 1, p * p);
    const Real R = 1 / q;  // section curve swept round an axis at distance R
    return R - std::copysign(std::sqrt((R - f) * (R - f) - r * r), R);
}

// Traces one ray through a single surface (air to glass) and checks that it lands on
// the given sag and on its own straight line.
void ExpectLandsOnSag(TOptSystem& sys, const SagFn& sag, Real y, Real z, Vec3 dir, Real tol = 1e-15L) {
    TD3Ray ray;
    Launch(ray, sys, y, z, dir);
    const Vec3 start = ray.Pos, d = ray.Dir;
    ClearFaults();
    ASSERT_TRUE(TraceRay(sys, ray, 0));
    EXPECT_FALSE(Faulted());
    const Vec3 hit{ray.GetHitX(1), ray.GetHitY(1), ray.GetHitZ(1)};
    EXPECT_CLOSE(hit.x, sag(hit.y, hit.z), tol) << "y " << double(y) << " z " << double(z);
    const Real t = (hit.x - (start.x + sys.EntrancePupilPos)) / d.x;  // launch plane in the vertex frame
    EXPECT_CLOSE(hit.y, start.y + t * d.y, 1e-14L);
    EXPECT_CLOSE(hit.z, start.z + t * d.z, 1e-14L);
}

std::unique_ptr<TOptSystem> GlassSurface() {
    auto sys = MakeSystem(1);
    SetIndex(*sys, 1, 1.5L);
    sys->EntrancePupilPos = -5;
    return sys;
}

}  // namespace

TEST(SurfaceKinds, ConicsLandOnTheirSag) {
    for (Real K : {1.0L, 0.0L, -1.5L, 0.6L}) {
        auto sys = GlassSurface();
        SetCurvature(*sys, 1, 1 / 30.0L);
        sys->Surface(1).ConicOn = 1;
        sys->Surface(1).Conic = K;
        ExpectLandsOnSag(*sys, [&](Real y, Real z) { return ConicSag(1 / 30.0L, K, y * y + z * z); }, 6, -4,
                         {1, -0.05L, 0.1L});
    }
    // A plane: the ray meets x = 0; a concave sphere uses the same root.
    auto plane = GlassSurface();
    ExpectLandsOnSag(*plane, [](Real, Real) { return Real(0); }, 3, 1, {1, 0.3L, 0.2L});
    auto concave = GlassSurface();
    SetCurvature(*concave, 1, -1 / 25.0L);
    ExpectLandsOnSag(*concave, [](Real y, Real z) { return ConicSag(-1 / 25.0L, 1, y * y + z * z); }, 8, 2,
                     {1, 0.1L, 0});
}

TEST(SurfaceKinds, CylindersLandOnTheirSection) {
    for (Real c : {1 / 20.0L, -1 / 15.0L}) {
        auto kind1 = GlassSurface();
        SetCurvature(*kind1, 1, c);
        kind1->Surface(1).CylinderKind = 1;
        ExpectLandsOnSag(*kind1, [&](Real y, Real) { return ConicSag(c, 1, y * y); }, 5, 7, {1, 0.05L, -0.1L});
        auto kind2 = GlassSurface();
        kind2->Surface(1).CylinderKind = 2;
        kind2->Surface(1).CylinderCurvature = c;
        ExpectLandsOnSag(*kind2, [&](Real, Real z) { return ConicSag(c, 1, z * z); }, 5, 7, {1, 0.05L, -0.1L});
    }
}

TEST(SurfaceKinds, PolynomialAspheresByEveryTraceMethod) {
    const Real c = 1 / 40.0L, K = -0.5L;
    const Real a1 = 1e-4L, a2 = -3e-6L, a3 = 2e-9L;
    const SagFn even = [&](Real y, Real z) {
        const Real h2 = y * y + z * z;
        return ConicSag(c, K, h2) + a1 * h2 + a2 * h2 * h2 + a3 * h2 * h2 * h2;
    };
    const SagFn odd = [&](Real y, Real z) {
        const Real h = std::sqrt(y * y + z * z);
        return ConicSag(c, K, h * h) + a1 * h * h + a2 * h * h * h + a3 * h * h * h * h;
    };
    for (int kind : {1, 2}) {
        for (int method : {1, 2, 3}) {
            auto sys = GlassSurface();
            auto& s = sys->Surface(1);
            SetCurvature(*sys, 1, c);
            s.ConicOn = 1;
            s.Conic = K;
            s.AsphericKind = static_cast<uint8_t>(kind);
            s.AsphericTermCount = 3;
            s.AsphericCoef[1] = a1;
            s.AsphericCoef[2] = a2;
            s.AsphericCoef[3] = a3;
            s.TraceMethod = static_cast<uint8_t>(method);
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " method " << method);
            ExpectLandsOnSag(*sys, kind == 1 ? even : odd, 9, -3, {1, -0.08L, 0.04L}, 1e-13L);
        }
    }
    // Method 0 traces the base conic and ignores the polynomial.
    auto sys = GlassSurface();
    auto& s = sys->Surface(1);
    SetCurvature(*sys, 1, c);
    s.ConicOn = 1;
    s.Conic = K;
    s.AsphericKind = 1;
    s.AsphericTermCount = 1;
    s.AsphericCoef[1] = a1;
    ExpectLandsOnSag(*sys, [&](Real y, Real z) { return ConicSag(c, K, y * y + z * z); }, 9, -3, {1, -0.08L, 0.04L});
    // Beyond the conic's domain the iteration fails the ray.
    s.TraceMethod = 1;
    s.Conic = 1;
    SetCurvature(*sys, 1, 1 / 5.0L);
    TD3Ray ray;
    Launch(ray, *sys, 6, 0, {1, 0, 0});
    EXPECT_FALSE(TraceRay(*sys, ray, 0));
}

// A scan's trial ray can leave an iteration astronomically far out, where the polynomial
// would overflow. Such a ray fails quietly, like any other ray that misses.
TEST(SurfaceKinds, RunawayIterationsFailTheRayWithoutAFault) {
    for (bool freeform : {false, true}) {
        auto sys = GlassSurface();
        auto& s = sys->Surface(1);
        s.TraceMethod = 1;  // a flat base, whose own sag bounds nothing
        if (freeform) {
            s.FreeformOn = 1;
            s.FreeformTermCount = 1;
            s.FreeformCoef[1] = 1e-3L;
            s.FreeformYPower[1] = 40;
            s.FreeformTiltCos = 1;
        } else {
            s.AsphericKind = 1;
            s.AsphericTermCount = MaxTerms;
            for (int i = 1; i <= MaxTerms; ++i) s.AsphericCoef[i] = 1e-3L;
        }
        SCOPED_TRACE(freeform ? "freeform" : "asphere");
        TD3Ray ray;
        ray.Hit = {0, 1e1400L, 0};
        ray.Dir = {1, 0, 0};
        ClearFaults();
        EXPECT_FALSE(freeform ? surfaces::IterateFreeform(s, ray) : surfaces::IterateAsphere(s, ray));
        EXPECT_FALSE(Faulted());
    }
    // A ray all but parallel to a flat surface meets it far beyond any lens: the trace
    // fails it there rather than carrying the point on to the next surface.
    {
        auto sys = MakeSystem(2);
        SetIndex(*sys, 1, 1.5L);
        SetCurvature(*sys, 2, 1 / 30.0L);
        TD3Ray ray;
        Launch(ray, *sys, 1, 0, {1e-3000L, 1, 0});
        ray.Pos.x = -1;
        ClearFaults();
        EXPECT_FALSE(TraceRay(*sys, ray, 0));
        EXPECT_FALSE(Faulted());
        // Nor does a ray that starts out there.
        Launch(ray, *sys, 0, 1e4000L, {1, 0, 0});
        ClearFaults();
        EXPECT_FALSE(TraceRay(*sys, ray, 0));
        EXPECT_FALSE(Faulted());
    }
    // A ray parallel to a Fresnel lens's facet plane, or all but, meets it nowhere.
    for (Real L : {0.0L, 1e-3000L}) {
        auto sys = GlassSurface();
        auto& s = sys->Surface(1);
        s.FresnelKind = 1;
        s.FresnelZeroZone = 2;
        s.FresnelPitch = 0.5L;
        TD3Ray ray;
        ray.Foot = {-1, 0, 0};
        ray.Dir = {L, 1, 0};
        ClearFaults();
        EXPECT_FALSE(surfaces::IntersectFresnel(s, ray, 0)) << double(L);
        EXPECT_FALSE(Faulted()) << double(L);
    }
}

TEST(SurfaceKinds, ToricLandsOnTheTorus) {
    for (Real tiltDeg : {0.0L, 30.0L, 90.0L}) {
        auto sys = GlassSurface();
        auto& s = sys->Surface(1);
        SetCurvature(*sys, 1, 1 / 30.0L);
        s.CylinderKind = 3;
        s.CylinderCurvature = 1 / 70.0L;
        s.CylinderTilt = tiltDeg;
        s.CylinderTiltSin = std::sin(DegToRad(tiltDeg));
        s.CylinderTiltCos = std::cos(DegToRad(tiltDeg));
        const Real tilt = DegToRad(tiltDeg);
        SCOPED_TRACE(::testing::Message() << "tilt " << double(tiltDeg));
        ExpectLandsOnSag(*sys, [&](Real y, Real z) { return TorusSag(1 / 30.0L, 1 / 70.0L, tilt, y, z); }, 6, 8,
                         {1, -0.02L, 0.05L}, 1e-13L);
        // The sag the editors and drawings use is the same torus.
        EXPECT_CLOSE(SurfaceSag(s, 4, -7), TorusSag(1 / 30.0L, 1 / 70.0L, tilt, 4, -7), 1e-16L);
    }
}

TEST(SurfaceKinds, FreeformWithWholeNumberPowers) {
    const Real c = 1 / 60.0L, R = 10, tilt = DegToRad(25);
    auto sys = GlassSurface();
    auto& s = sys->Surface(1);
    SetCurvature(*sys, 1, c);
    s.Diameter = 2 * R;
    s.FreeformOn = 1;
    s.TraceMethod = 1;
    s.FreeformTermCount = 3;
    s.FreeformCoef[1] = 0.05L;  // u^2
    s.FreeformYPower[1] = 2;
    s.FreeformCoef[2] = -0.02L;  // u v^2, powers entered with fractions
    s.FreeformYPower[2] = 1.9L;
    s.FreeformZPower[2] = 2.2L;
    s.FreeformCoef[3] = 0.003L;  // constant term
    s.FreeformTiltSin = std::sin(tilt);
    s.FreeformTiltCos = std::cos(tilt);
    const SagFn sag = [&](Real y, Real z) {
        const Real u = std::cos(tilt) * y + std::sin(tilt) * z, v = -std::sin(tilt) * y + std::cos(tilt) * z;
        return ConicSag(c, 1, u * u + v * v) + 0.05L * u * u / (R * R) - 0.02L * u * v * v / (R * R * R) + 0.003L;
    };
    ExpectLandsOnSag(*sys, sag, 4, -6, {1, 0.03L, 0.01L}, 1e-11L);
    // A power that truncates below 0 is a range error, not a failed ray.
    s.FreeformZPower[3] = -1.5L;
    TD3Ray ray;
    Launch(ray, *sys, 1, 0, {1, 0, 0});
    EXPECT_THROW(TraceRay(*sys, ray, 0), ERangeError);
    s.FreeformZPower[3] = 65536;
    EXPECT_THROW(TraceRay(*sys, ray, 0), ERangeError);
}

TEST(SurfaceKinds, FresnelFacets) {
    const Real c = 1 / 30.0L, zero = 2, pitch = 0.5L;
    auto make = [&](int kind) {
        auto sys = GlassSurface();
        auto& s = sys->Surface(1);
        SetCurvature(*sys, 1, c);
        s.FresnelKind = static_cast<uint8_t>(kind);
        s.FresnelZeroZone = zero;
        s.FresnelPitch = pitch;
        SetSurfacePower(s, 0, 1, 1.5L);
        return sys;
    };
    const Real base = -ConicSag(c, 1, zero * zero);
    // Central zone: the plain sphere.
    auto flat = make(1);
    ExpectLandsOnSag(*flat, [&](Real y, Real z) { return ConicSag(c, 1, y * y + z * z); }, 1, 0.5L, {1, 0, 0});

    // Flat edge: the zone's cone through the outer edge on the plane x = -base.
    TD3Ray ray;
    Launch(ray, *flat, 3.3L, 0, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*flat, ray, 0));
    EXPECT_EQ(ray.FresnelHit, 1);
    const Real ro = 3.5L, ri = 3.0L;
    const Real k = (ConicSag(c, 1, ro * ro) - ConicSag(c, 1, ri * ri)) / pitch;
    const Real facetX = -base - k * (ro - 3.3L);
    EXPECT_CLOSE(ray.GetHitX(1), facetX, 1e-15L);
    // Its normal is the cone's: tilted by the facet slope.
    EXPECT_CLOSE(ray.Normal.y / ray.Normal.x, -k, 1e-15L);

    // Curved edge: the base sphere moved axially by the facet offset of the zone.
    auto curved = make(2);
    Launch(ray, *curved, 3.3L, 0.4L, {1, 0, 0});
    ASSERT_TRUE(TraceRay(*curved, ray, 0));
    const Real r2 = 3.3L * 3.3L + 0.16L;
    const Real offset = -ConicSag(c, 1, ro * ro) - base;
    EXPECT_CLOSE(curved->Surface(1).FresnelOffset, offset, 1e-16L);
    EXPECT_CLOSE(ray.GetHitX(1), ConicSag(c, 1, r2) + offset, 1e-15L);
    EXPECT_EQ(ray.Pos.x, ray.GetHitX(1));

    // Equal sags at both edges of a facet fail the ray.
    auto plane = make(1);
    SetCurvature(*plane, 1, 0);
    Launch(ray, *plane, 3.3L, 0, {1, 0, 0});
    EXPECT_FALSE(TraceRay(*plane, ray, 0));
}

TEST(SurfaceKinds, BackwardRayMeetsAPlaneWithFishEye) {
    auto sys = MakeSystem(2);
    SetCurvature(*sys, 1, -1 / 100.0L);
    SetIndex(*sys, 1, -1);  // mirror: the ray comes back
    sys->Medium(1).Thickness = -20;
    SetIndex(*sys, 2, -1);
    TD3Ray ray;
    for (uint8_t fishEye : {0, 1}) {
        sys->FishEye = fishEye;
        Launch(ray, *sys, 5, 0, {1, 0, 0});
        ClearFaults();
        ASSERT_TRUE(TraceRay(*sys, ray, 0));
        EXPECT_FALSE(Faulted());
        EXPECT_CLOSE(ray.GetHitX(2), 0, 1e-16L);
    }
}

TEST(ApertureTest, Shapes) {
    auto sys = MakeSystem(1);
    auto& s = sys->Surface(1);
    TD3Ray ray;
    struct Case {
        uint8_t shape;
        Real height, width, shiftY, tiltDeg;
        Real y, z;
        bool passes;
    };
    const Case cases[] = {
        {ShapeRect, 4, 2, 0, 0, 2, 1, true},       // corner on the boundary
        {ShapeRect, 4, 2, 0, 0, 2, 1.001L, false},
        {ShapeRect, 4, 2, 1, 0, 2.9L, 0, true},    // shifted centre
        {ShapeRect, 4, 2, 0, 90, 0.9L, 1.9L, true},  // turned by 90 degrees
        {ShapeRect, 4, 2, 0, 90, 1.9L, 0.9L, false},
        {ShapeRect, 0, 2, 0, 0, 0, 0, false},      // no extent
        {ShapeOval, 4, 2, 0, 0, 1.4L, 0.7L, true},
        {ShapeOval, 4, 2, 0, 0, 1.5L, 0.7L, false},
        {ShapeOval, 4, 0, 0, 0, 0, 0, false},      // no extent
        {ShapeUpperOval, 4, 2, 0, 0, 1.4L, 0.7L, true},
        {ShapeUpperOval, 4, 2, 0, 0, -1.4L, 0.7L, false},  // lower half
        {ShapeUpperOval, 4, 2, 0, 0, 0, 1, true},
        {ShapeUpperOval, 0, 2, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        s.ApertureShape = c.shape;
        s.ApertureHeight = c.height;
        s.ApertureWidth = c.width;
        s.ApertureShiftY = c.shiftY;
        s.ApertureTiltSin = std::sin(DegToRad(c.tiltDeg));
        s.ApertureTiltCos = c.tiltDeg == 90 ? 0 : std::cos(DegToRad(c.tiltDeg));
        ray.Hit = {0, c.y, c.z};
        ClearFaults();
        EXPECT_EQ(ApertureTest(*sys, ray, 1), c.passes)
            << int(c.shape) << " at " << double(c.y) << ", " << double(c.z);
        EXPECT_FALSE(Faulted());
    }
}

TEST(ApertureTest, RoundWithCentralObscuration) {
    auto sys = MakeSystem(1);
    auto& s = sys->Surface(1);
    s.Diameter = 10;
    s.CentralObscuration = 4;
    TD3Ray ray;
    ray.Hit = {0, 3, 4};  // on the rim
    EXPECT_TRUE(ApertureTest(*sys, ray, 1));
    ray.Hit = {0, 3, 4.01L};
    EXPECT_FALSE(ApertureTest(*sys, ray, 1));
    ray.Hit = {0, 1, 1};  // inside the obscuration: only blocked while it is switched on
    EXPECT_TRUE(ApertureTest(*sys, ray, 1));
    sys->CentralObscurationOn = 1;
    EXPECT_FALSE(ApertureTest(*sys, ray, 1));
    ray.Hit = {0, 2, 0};
    EXPECT_TRUE(ApertureTest(*sys, ray, 1));
}
