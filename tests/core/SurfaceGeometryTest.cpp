/*
 * Checks SurfaceSag, SetSurfacePower and MatrixFromDirection against values worked out by hand.
 * The sag test builds one surface up step by step, from a sphere to a paraboloid to even and then
 * odd polynomial aspheres, and then probes points past the sphere's rim. The power test shows how
 * cylinder, freeform and aspheric terms change the meridional and sagittal powers, PowerM and
 * PowerS. Each power is the curvature times the difference of the two indices, stored in the slot
 * given as the second argument.
 */
#include <gtest/gtest.h>

#include "TraceFixtures.h"
#include "model/MathHelpers.h"
#include "model/SurfaceGeometry.h"

using namespace velm;

TEST(SurfaceGeometry, SagOfConicsAspheresAndOutsideTheDomain) {
    TOpticalSurface s;
    s.SetCurvatureValue(1 / 20.0L);
    // R = 20 and h² = 9 + 16 = 25, so the sag is 20 - sqrt(375), about 0.635.
    EXPECT_CLOSE(SurfaceSag(s, 3, 4), 20 - std::sqrt(400.0L - 25), 1e-16L);
    s.ConicOn = 1;
    s.Conic = 0;  // paraboloid
    // Conic 0 with the switch on gives c h² / 2 = 25/40 = 0.625.
    EXPECT_CLOSE(SurfaceSag(s, 3, 4), 25 / 40.0L, 1e-17L);
    s.AsphericKind = 1;
    s.AsphericTermCount = 2;
    s.AsphericCoef[1] = 1e-3L;
    s.AsphericCoef[2] = 1e-5L;
    // The even kind adds a_i h^(2i): 1e-3 * 25 + 1e-5 * 625.
    EXPECT_CLOSE(SurfaceSag(s, 3, 4), 25 / 40.0L + 25e-3L + 625e-5L, 1e-16L);
    s.AsphericKind = 2;  // odd: a_i h^(i+1)
    // The odd kind gives a2 h³ = 125e-5 in place of the even h⁴ term.
    EXPECT_CLOSE(SurfaceSag(s, 3, 4), 25 / 40.0L + 25e-3L + 125e-5L, 1e-16L);
    // Beyond the sphere's rim: 1 / c, or 1e10 for a nearly flat or concave surface.
    TOpticalSurface r;
    r.SetCurvatureValue(1 / 2.0L);
    // h = 3 lies past the rim of a sphere of radius 2, so the sag returns 1/c = 2.
    EXPECT_EQ(SurfaceSag(r, 3, 0), 2);
    r.SetCurvatureValue(-1 / 2.0L);
    EXPECT_EQ(SurfaceSag(r, 3, 0), 1e10L);
    r.CylinderKind = 3;  // toric sag outside its domain
    // The toric branch returns 1/c = -2 here, rather than 1e10.
    EXPECT_EQ(SurfaceSag(r, 3, 0), -2);
}

TEST(SurfaceGeometry, SurfacePowerByKind) {
    TOpticalSurface s;
    s.SetCurvatureValue(0.1L);
    // The power is (1.5 - 1) * 0.1 = 0.05, and a plain sphere gives equal meridional and sagittal
    // values.
    SetSurfacePower(s, 2, 1, 1.5L);
    EXPECT_CLOSE(s.PowerM[2], 0.05L, 1e-18L);
    EXPECT_EQ(s.PowerM[2], s.PowerS[2]);
    s.CylinderKind = 1;
    s.CylinderCurvature = 0.04L;
    // Cylinder kind 1 takes the sagittal power from CylinderCurvature, 0.5 * 0.04, and leaves the
    // meridional power on the base curvature.
    SetSurfacePower(s, 0, 1, 1.5L);
    EXPECT_CLOSE(s.PowerM[0], 0.05L, 1e-18L);
    EXPECT_CLOSE(s.PowerS[0], 0.02L, 1e-18L);
    s.FreeformOn = 1;
    s.FreeformCoef[1] = 0.01L;
    SetSurfacePower(s, 0, 1, 1.5L);
    // The freeform coefficient raises the sagittal curvature from 0.04 to 0.12.
    EXPECT_CLOSE(s.PowerS[0], 0.5L * 0.12L, 1e-18L);
    s.AsphericKind = 2;
    s.AsphericCoef[1] = 0.02L;
    SetSurfacePower(s, 0, 1.5L, 1);  // glass to air
    // a1 h² adds 2 * 0.02 to the curvature, taking it from 0.1 to 0.14, and n' - n = -0.5 makes
    // the power negative.
    EXPECT_CLOSE(s.PowerM[0], -0.5L * 0.14L, 1e-18L);
}

TEST(SurfaceGeometry, MatrixFromDirectionIsARotationWithTheDirectionFirst) {
    // The directions are not unit length, and the first row must come out normalised.
    const Vec3 dirs[] = {{1, 0, 0}, {2, 1, 0}, {1, 0.3L, -0.4L}, {0.3L, 0.1L, 0.95L}, {-1, 0.2L, 0.1L}};
    for (const Vec3& v : dirs) {
        const Matrix3 m = MatrixFromDirection(v);
        const Real len = std::sqrt(Dot(v, v));
        for (int j = 0; j < 3; ++j) EXPECT_CLOSE(m.m[0][j], (j == 0 ? v.x : j == 1 ? v.y : v.z) / len, 1e-18L);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                const Real d = m.m[a][0] * m.m[b][0] + m.m[a][1] * m.m[b][1] + m.m[a][2] * m.m[b][2];
                EXPECT_CLOSE(d, a == b ? 1 : 0, 1e-17L);
            }
        // Right-handed: row 3 = row 1 x row 2.
        EXPECT_CLOSE(m.m[0][0] * m.m[1][1] - m.m[0][1] * m.m[1][0], m.m[2][2], 1e-17L);
    }
    // Elements below 1e-7 snap to zero.
    const Matrix3 m = MatrixFromDirection({1, 5e-8L, 0});
    EXPECT_EQ(m.m[0][1], 0);
    EXPECT_EQ(m.m[1][0], 0);
    // With the tiny component dropped, the second row stays a unit vector along y to within 2e-15.
    EXPECT_CLOSE(m.m[1][1], 1, 2e-15L);
}
