#include "model/SurfaceGeometry.h"

#include <cmath>

namespace velm {

namespace {

// Toric sag: the curve of curvature c in the rotated y section swept round an axis
// parallel to that section at the distance 1/q.
Real ToricSag(const TOpticalSurface& s, Real y, Real z) {
    const Real c = s.Curvature, q = s.CylinderCurvature;
    const Real S = s.CylinderTiltSin, C = s.CylinderTiltCos;
    const Real p = y * C + z * S;
    const Real r = -y * S + z * C;
    const Real p2 = p * p;
    const Real g = 1 - c * c * p2;
    if (g >= 0) {
        const Real u = 1 / (std::sqrt(g) + 1);
        const Real a = 1 - u * c * q * p2;
        const Real v = a * a - (r * q) * (r * q);
        if (v >= 0) return (r * r * q + 2 * u * c * p2 - u * u * q * c * c * p2 * p2) / (std::sqrt(v) + 1);
    }
    return std::fabs(c) <= 1e-8L ? 1e10L : 1 / c;
}

// Polynomial part of an aspheric sag: even kind sums a_i h2^i, odd kind a_i h^(i+1).
Real PolynomialSag(const TOpticalSurface& s, Real h2) {
    const int n = s.AsphericTermCount <= MaxTerms ? s.AsphericTermCount : MaxTerms;
    Real sum = 0;
    if (s.AsphericKind == 1) {
        Real pw = h2;
        for (int i = 1; i <= n; ++i, pw *= h2) sum += s.AsphericCoef[i] * pw;
    } else {
        const Real h = std::sqrt(h2);
        Real pw = h2;
        for (int i = 1; i <= n; ++i, pw *= h) sum += s.AsphericCoef[i] * pw;
    }
    return sum;
}

}  // namespace

Real SurfaceSag(const TOpticalSurface& s, Real y, Real z) {
    if (s.CylinderKind != 0) return ToricSag(s, y, z);
    const Real c = s.Curvature;
    const Real h2 = y * y + z * z;
    const Real k = s.ConicOn == 1 ? s.Conic : 1;
    const Real e = 1 - h2 * c * c * k;
    if (e < 0) return c > 1e-8L ? 1 / c : 1e10L;
    Real sag = h2 * c / (std::sqrt(e) + 1);
    if (s.AsphericKind != 0) sag += PolynomialSag(s, h2);
    return sag;
}

void SetSurfacePower(TOpticalSurface& s, int w, Real n1, Real n2) {
    const Real d = n2 - n1;
    if (s.AsphericKind != 0) {
        s.PowerM[w] = s.PowerS[w] = d * (s.Curvature + 2 * s.AsphericCoef[1]);
    } else if (s.FreeformOn == 1) {
        s.PowerM[w] = s.PowerS[w] = d * (s.Curvature + 2 * s.FreeformCoef[1]);
    } else if (s.CylinderKind != 0) {
        s.PowerM[w] = d * s.Curvature;
        s.PowerS[w] = d * s.CylinderCurvature;
    } else {
        s.PowerM[w] = s.PowerS[w] = d * s.Curvature;
    }
}

Matrix3 MatrixFromDirection(const Vec3& v) {
    const Real len = std::sqrt(Dot(v, v));
    const Real a = v.x / len, b = v.y / len, g = v.z / len;
    Matrix3 r;
    r.m[0][0] = a;
    r.m[0][1] = b;
    r.m[0][2] = g;
    if (std::fabs(g) <= 0.8L) {
        const Real h = 1 / std::sqrt(1 - g * g);
        r.m[1][0] = -b * h;
        r.m[1][1] = a * h;
        r.m[1][2] = 0;
        r.m[2][0] = -g * a * h;
        r.m[2][1] = -g * b * h;
        r.m[2][2] = (a * a + b * b) * h;
    } else {
        const Real h = 1 / std::sqrt(1 - b * b);
        r.m[1][0] = -b * a * h;
        r.m[1][1] = (a * a + g * g) * h;
        r.m[1][2] = -b * g * h;
        r.m[2][0] = -g * h;
        r.m[2][1] = 0;
        r.m[2][2] = a * h;
    }
    for (auto& row : r.m)
        for (Real& e : row)
            if (std::fabs(e) < 1e-7L) e = 0;
    return r;
}

}  // namespace velm
