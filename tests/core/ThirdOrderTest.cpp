#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/OptSystem.h"
#include "platform/Messages.h"
#include "trace/Paraxial.h"
#include "trace/ThirdOrder.h"

using namespace velm;

namespace {

struct Surf {
    Real curvature;
    Real thickness;
    Real index;
};

// A system with its first-order values traced (object at infinity) and the given stop.
std::unique_ptr<TOptSystem> Traced(const std::vector<Surf>& surfaces, int wavelengths = 1, Real pupil = 0) {
    auto sys = std::make_unique<TOptSystem>();
    sys->SetSurfaceCount(static_cast<uint8_t>(surfaces.size()));
    sys->SetWavelengthCount(wavelengths);
    for (size_t k = 1; k <= surfaces.size(); ++k) {
        sys->Surface(static_cast<int>(k)).SetCurvatureValue(surfaces[k - 1].curvature);
        sys->Medium(static_cast<int>(k)).Thickness = surfaces[k - 1].thickness;
        for (int line = 0; line < 10; ++line) sys->Medium(static_cast<int>(k)).Index[line] = surfaces[k - 1].index;
    }
    sys->EntrancePupilPos = pupil;
    return sys;
}

ThirdOrderTables Coefficients(TOptSystem& sys) {
    ComputeSurfacePowers(sys);
    ComputeReducedThicknesses(sys);
    EXPECT_TRUE(ParaxialTrace(sys));
    ThirdOrderTables t;
    ThirdOrderCoefficients(sys, t);
    return t;
}

}  // namespace

TEST(ThirdOrder, ThinLensAtTheStopMatchesTheClassicalSums) {
    // Thin lens in air, stop at the lens, object at infinity, normalised to f = 1:
    // I = 1/4 [(n/(n-1))^2 - n/(n+2) + (n+2)/(n(n-1)^2) (B - 2(n^2-1)/(n+2))^2],
    // II = 1/2 [(n+1)/(n(n-1)) B - (2n+1)/n] (the chief ray b = -n0 makes the Lagrange
    // invariant -1, so coma has the opposite sign of the H = +1 form), III = 1, P = 1/n, V = 0,
    // axial colour (n_C - n)/(n - 1); B = (c1 + c2)/(c1 - c2) is the shape factor.
    const Real n = 1.5168L, nC = 1.51432L;
    for (Real r1 : {60.0L, 100.0L, -300.0L}) {
        const Real r2 = -90;
        auto sys = Traced({{1 / r1, 0, n}, {1 / r2, 0, 1}}, 2);
        sys->Medium(1).Index[1] = nC;
        const ThirdOrderTables t = Coefficients(*sys);
        const Real b = (1 / r1 + 1 / r2) / (1 / r1 - 1 / r2);
        const Real k = b - 2 * (n * n - 1) / (n + 2);
        const Real sphere = 0.25L * (n * n / ((n - 1) * (n - 1)) - n / (n + 2) + (n + 2) / (n * (n - 1) * (n - 1)) * k * k);
        const Real coma = 0.5L * ((n + 1) / (n * (n - 1)) * b - (2 * n + 1) / n);
        const Real* sum = t.Mono[3];
        SCOPED_TRACE(static_cast<double>(r1));
        EXPECT_NEAR(sum[1], sphere, 1e-12L);
        EXPECT_NEAR(sum[2], coma, 1e-12L);
        EXPECT_NEAR(sum[3], 1, 1e-12L);
        EXPECT_NEAR(sum[4], 1 / n, 1e-12L);
        EXPECT_NEAR(sum[5], 0, 1e-12L);
        EXPECT_NEAR(sum[6], 1 + 1 / n, 1e-12L);
        EXPECT_NEAR(sum[7], sys->FocalLength[0], 0);
        EXPECT_NEAR(t.Chroma[3][1], (nC - n) / (n - 1), 1e-12L);
    }
}

TEST(ThirdOrder, CartesianEllipsoidHasNoSphericalAberration) {
    // Object at infinity imaged into glass n by an ellipsoid of eccentricity 1/n.
    const Real n = 1.7L;
    auto sys = Traced({{0.05L, 0, n}});
    sys->Surface(1).ConicOn = 1;
    sys->Surface(1).Conic = 1 - 1 / (n * n);
    const ThirdOrderTables t = Coefficients(*sys);
    EXPECT_NEAR(t.Mono[1][1], 0, 1e-15L);
}

TEST(ThirdOrder, ParaboloidMirrorHasNoSphericalAberration) {
    auto sys = Traced({{-0.01L, 0, -1}}, 1, 30);
    TOpticalSurface& s = sys->Surface(1);
    ThirdOrderTables sphere = Coefficients(*sys);
    s.ConicOn = 1;
    s.Conic = 0;
    const ThirdOrderTables para = Coefficients(*sys);
    EXPECT_NEAR(para.Mono[1][1], 0, 1e-15L);
    // Psi = -t^3 with t = f c = -1/2; psi = (n' - n) Psi = -1/4 is added as psi h^4 etc.
    const Real f = sys->FocalLength[0];
    const Real hb = 1 * (30 / f);  // -n0 * b... chief height at the mirror: -(-1) pupil/f
    const Real psi = -2 * 0.125L;
    EXPECT_NEAR(para.Mono[1][1] - sphere.Mono[1][1], psi, 1e-15L);
    EXPECT_NEAR(para.Mono[1][2] - sphere.Mono[1][2], psi * -hb, 1e-15L);
    EXPECT_NEAR(para.Mono[1][3] - sphere.Mono[1][3], psi * hb * hb, 1e-15L);
    EXPECT_NEAR(para.Mono[1][5] - sphere.Mono[1][5], psi * -hb * hb * hb, 1e-14L);
    // Column 6 is the sphere's III + P, before the aspheric term.
    EXPECT_EQ(para.Mono[1][6], sphere.Mono[1][6]);
}

TEST(ThirdOrder, PolynomialTermsActLikeTheEquivalentConic) {
    // c with a1 (h^2) and a2 (h^4) departs from the sphere of curvature c + 2 a1 in h^4
    // by c^3/8 + a2 - (c + 2 a1)^3/8, which a conic K' on that sphere gives as (K' - 1) c'^3/8.
    const Real c = 0.02L, a1 = 0.001L, a2 = 3e-7L;
    const Real ce = c + 2 * a1;
    const Real k = 1 + 8 * (c * c * c / 8 + a2 - ce * ce * ce / 8) / (ce * ce * ce);
    auto poly = Traced({{c, 4, 1.6L}, {-0.01L, 0, 1}}, 1, 12);
    poly->Surface(1).AsphericKind = 1;
    poly->Surface(1).AsphericTermCount = 2;
    poly->Surface(1).AsphericCoef[1] = a1;
    poly->Surface(1).AsphericCoef[2] = a2;
    auto conic = Traced({{ce, 4, 1.6L}, {-0.01L, 0, 1}}, 1, 12);
    conic->Surface(1).ConicOn = 1;
    conic->Surface(1).Conic = k;
    const ThirdOrderTables tp = Coefficients(*poly);
    const ThirdOrderTables tc = Coefficients(*conic);
    for (int row = 1; row <= 3; ++row)
        for (int col = 1; col <= 7; ++col) EXPECT_NEAR(tp.Mono[row][col], tc.Mono[row][col], 1e-13L) << row << "," << col;
}

TEST(ThirdOrder, StopOnTheFirstSurface) {
    auto sys = Traced({{0.02L, 5, 1.6L}, {-0.005L, 10, 1}, {0.01L, 3, 1.7L}, {0, 0, 1}});
    const ThirdOrderTables t = Coefficients(*sys);
    // hb = 0 at surface 1, so Qb = -b = 1: III = D h and V reduces to Db Qb with
    // D = a'/n'^2 and Db = b/n'^2 - b (b stays -1 at a surface the chief ray meets on the axis).
    const Real f = sys->FocalLength[0];
    const Real d = f * 0.02L * 0.6L / (1.6L * 1.6L);
    EXPECT_NEAR(t.Mono[1][3], d, 1e-15L);
    EXPECT_NEAR(t.Mono[1][2], d * f * 0.02L, 1e-15L);  // II = D h Q Qb, Q = t n h
    EXPECT_NEAR(t.Mono[1][5], 1 - 1 / (1.6L * 1.6L), 1e-15L);
    const Real n[] = {1, 1.6L, 1, 1.7L, 1};
    const Real c[] = {0, 0.02L, -0.005L, 0.01L, 0};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_NEAR(t.Mono[k][4], f * c[k] * (n[k] - n[k - 1]) / (n[k - 1] * n[k]), 1e-15L);
        EXPECT_EQ(t.Mono[k][6], t.Mono[k][3] + t.Mono[k][4]);  // spheres: III + P exactly
    }
}

TEST(ThirdOrder, ColourColumnsByWavelengthCount) {
    auto sys = Traced({{0.02L, 5, 1.6L}, {-0.01L, 0, 1}}, 1);
    {
        ThirdOrderTables t = Coefficients(*sys);
        for (int row = 1; row <= 3; ++row) EXPECT_EQ(t.Chroma[row][1], 0) << row;
        for (int row = 1; row <= 3; ++row) EXPECT_EQ(t.Chroma[row][2], 0) << row;
    }
    // Two or three lines: dispersion against C; four or more: against g.
    for (int count : {2, 3, 4, 10}) {
        sys->SetWavelengthCount(count);
        sys->Medium(1).Index[1] = 1.59L;
        sys->Medium(1).Index[3] = 1.62L;
        const Real before = Coefficients(*sys).Chroma[3][1];
        sys->Medium(1).Index[count >= 4 ? 1 : 3] = 1.5L;  // the line not used
        EXPECT_EQ(Coefficients(*sys).Chroma[3][1], before) << count;
        sys->Medium(1).Index[count >= 4 ? 3 : 1] = 1.55L;  // the line used
        EXPECT_NE(Coefficients(*sys).Chroma[3][1], before) << count;
    }
}

TEST(ThirdOrder, SumRowAndUntouchedRows) {
    auto sys = Traced({{0.02L, 5, 1.6L}, {-0.01L, 0, 1}}, 2, 7);
    sys->Medium(1).Index[1] = 1.59L;
    ComputeSurfacePowers(*sys);
    ComputeReducedThicknesses(*sys);
    ASSERT_TRUE(ParaxialTrace(*sys));
    ThirdOrderTables t;
    t.Mono[1][7] = 5;    // a surface's column 7 is the caller's
    t.Mono[4][1] = 9;    // rows beyond the sum row too
    t.Mono[3][3] = 123;  // the sum row is rewritten
    ThirdOrderCoefficients(*sys, t);
    EXPECT_EQ(t.Mono[1][7], 5);
    EXPECT_EQ(t.Mono[4][1], 9);
    for (int col = 1; col <= 6; ++col) EXPECT_EQ(t.Mono[3][col], t.Mono[1][col] + t.Mono[2][col]);
    for (int col = 1; col <= 2; ++col) EXPECT_EQ(t.Chroma[3][col], t.Chroma[1][col] + t.Chroma[2][col]);
    EXPECT_EQ(t.Mono[3][7], sys->FocalLength[0]);
    t.Zero();
    EXPECT_EQ(t.Mono[1][7], 0);
    EXPECT_EQ(t.Chroma[65][2], 0);
}
