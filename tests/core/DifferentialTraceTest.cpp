#include <gtest/gtest.h>

#include <algorithm>

#include "TraceFixtures.h"
#include "model/MathHelpers.h"
#include "model/SurfaceGeometry.h"
#include "trace/DifferentialTrace.h"
#include "trace/RayTrace.h"

using namespace velm;
using namespace velm::tracetest;

namespace {

void SetTilt(TOpticalSurface& s, Real tiltDeg, Real azimuthDeg) {
    const Real t = DegToRad(tiltDeg), a = DegToRad(azimuthDeg);
    s.DecenterOn = 1;
    s.DecenterDirection = {std::cos(t), std::sin(t) * std::cos(a), std::sin(t) * std::sin(a)};
}

void SetAxisRotation(TOpticalSurface& s, Real tiltDeg, Real azimuthDeg) {
    const Real t = DegToRad(tiltDeg), a = DegToRad(azimuthDeg);
    s.AxisRotationOn = 1;
    s.RotationMatrix = MatrixFromDirection({std::cos(t), std::sin(t) * std::cos(a), std::sin(t) * std::sin(a)});
}

void SetToric(TOpticalSurface& s, Real c, Real q, Real tiltDeg) {
    s.SetCurvatureValue(c);
    s.CylinderKind = 3;
    s.CylinderCurvature = q;
    s.CylinderTiltSin = tiltDeg == 90 ? 1 : std::sin(DegToRad(tiltDeg));
    s.CylinderTiltCos = tiltDeg == 90 ? 0 : std::cos(DegToRad(tiltDeg));
}

// Differential trace of a parallel pencil around the ray (Pos, Dir).
TD3Ray DiffTrace(TOptSystem& sys, Vec3 pos, Vec3 dir) {
    TD3Ray ray;
    Launch(ray, sys, pos.y, pos.z, dir);
    ray.DiffTrace = 1;
    ray.ResetDifferential();
    EXPECT_TRUE(TraceRay(sys, ray, 0));
    return ray;
}

// Foci of the same pencil from real rays: neighbours shifted by +-d in y and z at the
// launch plane, compared with the central ray in its transverse plane after the last
// surface. Returns the two axial focus positions in ascending order.
std::pair<Real, Real> FiniteRayFoci(TOptSystem& sys, Vec3 pos, Vec3 dir) {
    TD3Ray chief;
    Launch(chief, sys, pos.y, pos.z, dir);
    EXPECT_TRUE(TraceRay(sys, chief, 0));
    const Vec3 Pc = chief.Pos, Dc = chief.Dir;
    const Matrix3 F = MatrixFromDirection(Dc);
    const Vec3 f2{F.m[1][0], F.m[1][1], F.m[1][2]}, f3{F.m[2][0], F.m[2][1], F.m[2][2]};
    const Real d = 1e-5L;
    Real M[2][2], B[2][2];
    for (int r = 0; r < 2; ++r) {
        Real w[2][2], u[2][2];
        for (int side = 0; side < 2; ++side) {
            const Real off = side == 0 ? d : -d;
            TD3Ray n;
            Launch(n, sys, pos.y + (r == 0 ? off : 0), pos.z + (r == 1 ? off : 0), dir);
            EXPECT_TRUE(TraceRay(sys, n, 0));
            const Real s = -Dot(n.Pos - Pc, Dc) / Dot(n.Dir, Dc);
            const Vec3 P = n.Pos + s * n.Dir - Pc;
            w[side][0] = Dot(P, f2);
            w[side][1] = Dot(P, f3);
            u[side][0] = Dot(n.Dir - Dc, f2);
            u[side][1] = Dot(n.Dir - Dc, f3);
        }
        for (int j = 0; j < 2; ++j) {
            M[r][j] = (w[0][j] - w[1][j]) / (2 * d);
            B[r][j] = (u[0][j] - u[1][j]) / (2 * d);
        }
    }
    const Real det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    const Real A11 = -(M[1][1] * B[0][0] - M[0][1] * B[1][0]) / det;
    const Real A12 = -(M[1][1] * B[0][1] - M[0][1] * B[1][1]) / det;
    const Real A21 = -(-M[1][0] * B[0][0] + M[0][0] * B[1][0]) / det;
    const Real A22 = -(-M[1][0] * B[0][1] + M[0][0] * B[1][1]) / det;
    EXPECT_LT(std::fabs(A12 - A21), 1e-7L * (std::fabs(A11) + std::fabs(A22)));  // a normal congruence
    const Real mean = (A11 + A22) / 2, diff = std::sqrt((A11 - A22) * (A11 - A22) / 4 + A21 * A21);
    const Real f1 = Pc.x + Dc.x / (mean + diff), f2x = Pc.x + Dc.x / (mean - diff);
    return {std::min(f1, f2x), std::max(f1, f2x)};
}

void ExpectSameFoci(const TD3Ray& ray, std::pair<Real, Real> foci, Real tol) {
    const Real lo = std::min(ray.TanFocusX, ray.SagFocusX), hi = std::max(ray.TanFocusX, ray.SagFocusX);
    EXPECT_CLOSE(lo, foci.first, tol);
    EXPECT_CLOSE(hi, foci.second, tol);
}

// A cemented doublet-like group with a conic, an even and an odd polynomial asphere.
std::unique_ptr<TOptSystem> AsphericGroup() {
    auto sys = MakeSystem(4);
    sys->EntrancePupilPos = 8;
    auto& s1 = sys->Surface(1);
    s1.SetCurvatureValue(1 / 45.0L);
    s1.ConicOn = 1;
    s1.Conic = 0.4L;
    SetIndex(*sys, 1, 1.62L);
    sys->Medium(1).Thickness = 6;
    auto& s2 = sys->Surface(2);
    s2.SetCurvatureValue(-1 / 70.0L);
    s2.AsphericKind = 1;
    s2.TraceMethod = 1;
    s2.AsphericTermCount = 3;
    s2.AsphericCoef[1] = 2e-4L;
    s2.AsphericCoef[2] = -3e-6L;
    s2.AsphericCoef[3] = 4e-9L;
    SetIndex(*sys, 2, 1.5L);
    sys->Medium(2).Thickness = 3;
    auto& s3 = sys->Surface(3);
    s3.SetCurvatureValue(-1 / 120.0L);
    s3.AsphericKind = 2;
    s3.TraceMethod = 3;
    s3.AsphericTermCount = 4;
    s3.AsphericCoef[1] = -1e-4L;
    s3.AsphericCoef[2] = 2e-5L;
    s3.AsphericCoef[3] = -1e-6L;
    s3.AsphericCoef[4] = 3e-8L;
    sys->Medium(3).Thickness = 10;
    sys->Surface(4).SetCurvatureValue(1 / 200.0L);
    SetIndex(*sys, 4, 1.5L);
    return sys;
}

}  // namespace

TEST(DifferentialTrace, OnAxisSphereFociAtTheParaxialImage) {
    auto sys = MakeSystem(1);
    sys->Surface(1).SetCurvatureValue(1 / 50.0L);
    SetIndex(*sys, 1, 1.5L);
    const TD3Ray ray = DiffTrace(*sys, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(ray.AsymCount, 0);
    EXPECT_CLOSE(ray.TanFocusX, 150, 1e-15L);
    EXPECT_CLOSE(ray.SagFocusX, 150, 1e-15L);
}

TEST(DifferentialTrace, CylinderAndToricFociDifferInTheTwoSections) {
    // Toric: 1.5 / 0.5 / c and 1.5 / 0.5 / q; turned by 90 degrees the sections swap.
    for (Real tilt : {0.0L, 90.0L}) {
        auto sys = MakeSystem(1);
        SetToric(sys->Surface(1), 1 / 50.0L, 1 / 80.0L, tilt);
        SetIndex(*sys, 1, 1.5L);
        const TD3Ray ray = DiffTrace(*sys, {0, 0, 0}, {1, 0, 0});
        EXPECT_EQ(ray.AsymCount, 1);
        EXPECT_CLOSE(ray.TanFocusX, tilt == 0 ? 150 : 240, 1e-12L);
        EXPECT_CLOSE(ray.SagFocusX, tilt == 0 ? 240 : 150, 1e-12L);
    }
    // A thin sphere followed by cylinders: the cylinder adds power to one section only.
    for (uint8_t kind : {1, 2}) {
        auto sys = MakeSystem(2);
        sys->Surface(1).SetCurvatureValue(1 / 100.0L);
        SetIndex(*sys, 1, 1.5L);
        auto& s = sys->Surface(2);
        s.CylinderKind = kind;
        if (kind == 1)
            s.SetCurvatureValue(-1 / 100.0L);
        else
            s.CylinderCurvature = -1 / 100.0L;
        // Thin lens: powers 0.005 + 0.005 in the curved section, 0.005 in the other.
        const TD3Ray ray = DiffTrace(*sys, {0, 0, 0}, {1, 0, 0});
        EXPECT_CLOSE(kind == 1 ? ray.TanFocusX : ray.SagFocusX, 100, 1e-12L);
        EXPECT_CLOSE(kind == 1 ? ray.SagFocusX : ray.TanFocusX, 200, 1e-12L);
    }
}

TEST(DifferentialTrace, ZeroDecenterSwitchesToGeneralModeWithoutAJump) {
    auto sys = AsphericGroup();
    const Vec3 dir{std::cos(DegToRad(12)), -std::sin(DegToRad(12)), 0};
    const TD3Ray symmetric = DiffTrace(*sys, {0, 1.5L, 0}, dir);
    EXPECT_EQ(symmetric.AsymCount, 0);
    EXPECT_GT(std::fabs(symmetric.TanFocusX - symmetric.SagFocusX), 1);  // astigmatic off axis
    for (int k = 1; k <= 3; ++k) {
        auto shifted = AsphericGroup();
        SetTilt(shifted->Surface(k), 0, 0);
        const TD3Ray general = DiffTrace(*shifted, {0, 1.5L, 0}, dir);
        EXPECT_EQ(general.AsymCount, 5 - k);
        EXPECT_CLOSE(general.TanFocusX, symmetric.TanFocusX, 1e-9L);
        EXPECT_CLOSE(general.SagFocusX, symmetric.SagFocusX, 1e-9L);
    }
    // And both agree with real neighbouring rays.
    ExpectSameFoci(symmetric, FiniteRayFoci(*sys, {0, 1.5L, 0}, dir), 1e-9L);
}

TEST(DifferentialTrace, GeneralModeAgreesWithNeighbouringRealRays) {
    // Tilts with azimuths, a turned toric, an axis rotation, a freeform surface and a skew ray.
    auto sys = MakeSystem(5);
    sys->EntrancePupilPos = 5;
    auto& s1 = sys->Surface(1);
    s1.SetCurvatureValue(1 / 60.0L);
    s1.AxisShiftOn = 1;  // zero shift: general mode from the start
    SetIndex(*sys, 1, 1.6L);
    sys->Medium(1).Thickness = 4;
    auto& s2 = sys->Surface(2);
    SetToric(s2, -1 / 80.0L, -1 / 40.0L, 30);
    SetTilt(s2, 3, 60);
    s2.DecenterShift = {0, 0.5L, -0.3L};
    sys->Medium(2).Thickness = 10;
    auto& s3 = sys->Surface(3);
    s3.SetCurvatureValue(1 / 90.0L);
    SetAxisRotation(s3, 2, 120);
    s3.ConicOn = 1;
    s3.Conic = -0.5L;
    s3.AsphericKind = 1;
    s3.TraceMethod = 1;
    s3.AsphericTermCount = 2;
    s3.AsphericCoef[1] = 1e-4L;
    s3.AsphericCoef[2] = -2e-6L;
    SetIndex(*sys, 3, 1.5L);
    sys->Medium(3).Thickness = 5;
    auto& s4 = sys->Surface(4);
    s4.SetCurvatureValue(-1 / 150.0L);
    s4.Diameter = 20;
    s4.FreeformOn = 1;
    s4.TraceMethod = 1;
    s4.FreeformTermCount = 2;
    s4.FreeformCoef[1] = 0.02L;
    s4.FreeformYPower[1] = 2;
    s4.FreeformCoef[2] = -0.01L;
    s4.FreeformYPower[2] = 1;
    s4.FreeformZPower[2] = 2;
    s4.FreeformTiltSin = std::sin(DegToRad(20));
    s4.FreeformTiltCos = std::cos(DegToRad(20));
    sys->Medium(4).Thickness = 8;
    SetTilt(sys->Surface(5), 5, 200);
    sys->Surface(5).SetCurvatureValue(-1 / 100.0L);
    SetIndex(*sys, 5, -1);  // a tilted mirror at the end
    const Vec3 pos{0, 1, -0.7L}, dir{1, -0.08L, 0.05L};
    const TD3Ray ray = DiffTrace(*sys, pos, dir);
    EXPECT_EQ(ray.AsymCount, 5);
    ExpectSameFoci(ray, FiniteRayFoci(*sys, pos, dir), 1e-9L);
}

TEST(DifferentialTrace, FlatEdgeFresnelFacet) {
    for (bool general : {false, true}) {
        auto sys = MakeSystem(1);
        auto& s = sys->Surface(1);
        s.SetCurvatureValue(1 / 40.0L);
        s.FresnelKind = 1;
        s.FresnelZeroZone = 1;
        s.FresnelPitch = 0.5L;
        SetIndex(*sys, 1, 1.5L);
        SetSurfacePower(s, 0, 1, 1.5L);
        if (general) SetTilt(s, 0, 0);
        const Vec3 pos{0, 3.2L, 0}, dir{1, 0.01L, 0};
        const TD3Ray ray = DiffTrace(*sys, pos, dir);
        EXPECT_EQ(ray.FresnelHit, 1);
        EXPECT_EQ(ray.CurvT, 0);
        // Straight along the radius: the meridional pencil stays parallel (no focus, 0);
        // round the axis the cone focuses like real rays do.
        EXPECT_EQ(ray.TanFocusX, 0);
        const auto foci = FiniteRayFoci(*sys, pos, dir);
        EXPECT_TRUE(std::isinf(foci.second));
        EXPECT_CLOSE(ray.SagFocusX, foci.first, 1e-9L);
    }
}

TEST(DifferentialTrace, AfocalFormIsAVergence) {
    for (bool general : {false, true}) {
        auto sys = AsphericGroup();
        if (general) SetTilt(sys->Surface(1), 0, 0);
        const Vec3 pos{0, 1, 0}, dir{std::cos(DegToRad(5)), std::sin(DegToRad(5)), 0};
        const TD3Ray focal = DiffTrace(*sys, pos, dir);
        sys->Afocal = 1;
        const TD3Ray afocal = DiffTrace(*sys, pos, dir);
        // Focus F = x + L / V, afocal value -0.001 V / (L + x V) = -0.001 / F.
        EXPECT_CLOSE(afocal.TanFocusX, -0.001L / focal.TanFocusX, 1e-15L);
        EXPECT_CLOSE(afocal.SagFocusX, -0.001L / focal.SagFocusX, 1e-15L);
    }
}

TEST(DifferentialTrace, CollimatedPencilHasNoFocus) {
    // A plane-parallel plate: the pencil stays parallel; the focus is reported as 0.
    auto sys = MakeSystem(2);
    SetIndex(*sys, 1, 1.5L);
    sys->Medium(1).Thickness = 5;
    for (bool general : {false, true}) {
        if (general) SetTilt(sys->Surface(2), 10, 30);
        ClearFaults();
        const TD3Ray ray = DiffTrace(*sys, {0, 1, 0}, {1, 0.1L, 0});
        EXPECT_FALSE(Faulted());
        EXPECT_EQ(ray.TanFocusX, 0);
        EXPECT_EQ(ray.SagFocusX, 0);
    }
}

// First and second sag derivatives of every traced shape against central differences.
TEST(DifferentialTrace, SagDerivativesMatchFiniteDifferences) {
    struct Case {
        const char* name;
        std::function<void(TOpticalSurface&)> setUp;
        std::function<Real(const TOpticalSurface&, Real, Real)> sag;
    };
    const auto surfaceSag = [](const TOpticalSurface& s, Real y, Real z) { return SurfaceSag(s, y, z); };
    const Case cases[] = {
        {"conic",
         [](TOpticalSurface& s) {
             s.SetCurvatureValue(1 / 30.0L);
             s.ConicOn = 1;
             s.Conic = -2;
         },
         surfaceSag},
        {"even asphere",
         [](TOpticalSurface& s) {
             s.SetCurvatureValue(-1 / 30.0L);
             s.ConicOn = 1;
             s.Conic = 0.5L;
             s.AsphericKind = 1;
             s.TraceMethod = 1;
             s.AsphericTermCount = 3;
             s.AsphericCoef[1] = 1e-3L;
             s.AsphericCoef[2] = -2e-5L;
             s.AsphericCoef[3] = 3e-7L;
         },
         surfaceSag},
        {"odd asphere",
         [](TOpticalSurface& s) {
             s.SetCurvatureValue(1 / 50.0L);
             s.AsphericKind = 2;
             s.TraceMethod = 2;
             s.AsphericTermCount = 4;
             s.AsphericCoef[1] = 1e-3L;
             s.AsphericCoef[2] = -2e-4L;
             s.AsphericCoef[3] = 3e-5L;
             s.AsphericCoef[4] = -1e-6L;
         },
         surfaceSag},
        {"toric", [](TOpticalSurface& s) { SetToric(s, 1 / 25.0L, -1 / 60.0L, 35); }, surfaceSag},
        {"cylinder kind 1",
         [](TOpticalSurface& s) {
             s.SetCurvatureValue(1 / 20.0L);
             s.CylinderKind = 1;
         },
         surfaceSag},
        {"cylinder kind 2",
         [](TOpticalSurface& s) {
             s.CylinderKind = 2;
             s.CylinderCurvature = -1 / 20.0L;
         },
         surfaceSag},
        {"freeform",
         [](TOpticalSurface& s) {
             s.SetCurvatureValue(1 / 40.0L);
             s.Diameter = 10;
             s.FreeformOn = 1;
             s.TraceMethod = 1;
             s.FreeformTermCount = 3;
             s.FreeformCoef[1] = 0.1L;  // u^3 v
             s.FreeformYPower[1] = 3;
             s.FreeformZPower[1] = 1;
             s.FreeformCoef[2] = -0.05L;  // v^2
             s.FreeformZPower[2] = 2;
             s.FreeformCoef[3] = 0.02L;  // u
             s.FreeformYPower[3] = 1;
             s.FreeformTiltSin = std::sin(DegToRad(40));
             s.FreeformTiltCos = std::cos(DegToRad(40));
         },
         [](const TOpticalSurface& s, Real y, Real z) {
             const Real u = s.FreeformTiltCos * y + s.FreeformTiltSin * z;
             const Real v = -s.FreeformTiltSin * y + s.FreeformTiltCos * z;
             const Real c = s.Curvature, r2 = u * u + v * v;
             return c * r2 / (1 + std::sqrt(1 - c * c * r2)) + 0.1L * u * u * u * v / 625 - 0.05L * v * v / 25 +
                    0.02L * u / 5;
         }},
    };
    const Real pts[][2] = {{3, -2}, {-4.5L, 1.5L}, {0.5L, 6}};
    const Real h = 1e-4L;
    for (const Case& c : cases) {
        TOpticalSurface s;
        c.setUp(s);
        const TracedShape shape = ShapeTraced(s);
        for (const auto& p : pts) {
            const Real y = p[0], z = p[1];
            const SagDerivatives d = SurfaceDerivatives(s, shape, y, z);
            auto f = [&](Real dy, Real dz) { return c.sag(s, y + dy, z + dz); };
            SCOPED_TRACE(::testing::Message() << c.name << " at " << double(y) << ", " << double(z));
            EXPECT_CLOSE(d.y, (f(h, 0) - f(-h, 0)) / (2 * h), 1e-8L);
            EXPECT_CLOSE(d.z, (f(0, h) - f(0, -h)) / (2 * h), 1e-8L);
            EXPECT_CLOSE(d.yy, (f(h, 0) - 2 * f(0, 0) + f(-h, 0)) / (h * h), 1e-7L);
            EXPECT_CLOSE(d.zz, (f(0, h) - 2 * f(0, 0) + f(0, -h)) / (h * h), 1e-7L);
            EXPECT_CLOSE(d.yz, (f(h, h) - f(h, -h) - f(-h, h) + f(-h, -h)) / (4 * h * h), 1e-7L);
        }
    }
}
