#include "trace/DifferentialTrace.h"

#include <cmath>

#include "model/MathHelpers.h"
#include "model/SurfaceGeometry.h"
#include "trace/surfaces/SurfaceKinds.h"

namespace velm {

namespace {

Vec3 Row(const Matrix3& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// Angle of a line direction folded into (-pi/2, pi/2].
Real FoldLineAngle(Real a) {
    while (a > Pi / 2) a -= Pi;
    while (a <= -Pi / 2) a += Pi;
    return a;
}

// Rotates derivatives taken in coordinates (p, r) = (C y + S z, -S y + C z) back to y, z.
SagDerivatives RotateBack(const SagDerivatives& d, Real S, Real C) {
    SagDerivatives o;
    o.y = C * d.y - S * d.z;
    o.z = S * d.y + C * d.z;
    o.yy = C * C * d.yy - 2 * C * S * d.yz + S * S * d.zz;
    o.zz = S * S * d.yy + 2 * S * C * d.yz + C * C * d.zz;
    o.yz = C * S * d.yy + (C * C - S * S) * d.yz - S * C * d.zz;
    return o;
}

// Conic of revolution x = c h2 / (1 + sqrt(1 - K c^2 h2)).
SagDerivatives ConicDerivatives(Real c, Real K, Real y, Real z) {
    const Real d1 = c / std::sqrt(1 - K * (y * y + z * z) * c * c);
    const Real d3 = K * d1 * d1 * d1;
    return {d1 * y, d1 * z, d1 + d3 * y * y, d1 + d3 * z * z, d3 * y * z};
}

// Adds the polynomial terms of an even (a_i h2^i) or odd (a_i h^(i+1)) asphere.
void AddPolynomial(const TOpticalSurface& s, Real y, Real z, SagDerivatives& d) {
    const int n = s.AsphericTermCount <= MaxTerms ? s.AsphericTermCount : MaxTerms;
    const Real* a = s.AsphericCoef;
    const Real h2 = y * y + z * z;
    if (s.AsphericKind == 1) {
        // P(h2): P1 = dP/dh2, P2 = d2P/dh2^2.
        Real P1 = 0, P2 = 0;
        Real pw = 1;  // h2^(i-1)
        for (int i = 1; i <= n; ++i, pw *= h2) P1 += i * a[i] * pw;
        pw = 1;  // h2^(i-2)
        for (int i = 2; i <= n; ++i, pw *= h2) P2 += i * (i - 1) * a[i] * pw;
        d.y += 2 * y * P1;
        d.z += 2 * z * P1;
        d.yy += 2 * P1 + 4 * y * y * P2;
        d.zz += 2 * P1 + 4 * z * z * P2;
        d.yz += 4 * y * z * P2;
    } else {
        // dP/dh = h Q; W = (dQ/dh) / h, whose a_2 part 3 a_2 / h is kept off the axis only.
        const Real h = std::sqrt(h2);
        Real Q = 0, W = 0;
        Real pw = 1;  // h^(i-1)
        for (int i = 1; i <= n; ++i, pw *= h) Q += (i + 1) * a[i] * pw;
        pw = 1;  // h^(i-3)
        for (int i = 3; i <= n; ++i, pw *= h) W += (i * i - 1) * a[i] * pw;
        if (n >= 2 && h2 > 1e-20L) W += 3 * a[2] / h;
        d.y += y * Q;
        d.z += z * Q;
        d.yy += Q + y * y * W;
        d.zz += Q + z * z * W;
        d.yz += y * z * W;
    }
}

// Toroid: the section curve x = f(p) of curvature c swept round an axis parallel to the
// p direction at 1/q. The sag X solves q X^2 - 2 X + 2 f - q f^2 + q r^2 = 0.
SagDerivatives ToricDerivatives(Real c, Real q, Real S, Real C, Real y, Real z) {
    const Real p = C * y + S * z, r = -S * y + C * z;
    const Real o = 1 - c * c * p * p;
    const Real so = std::sqrt(o);
    const Real f = c * p * p / (1 + so);
    const Real f1 = c * p / so;
    const Real f2 = c / (o * so);
    const Real a = 1 - q * f;
    const Real X = (2 * f - q * f * f + q * r * r) / (1 + std::sqrt(a * a - q * q * r * r));
    const Real G = 1 - q * X;
    const Real phi = f1 * a;
    const Real dphi = f2 * a - q * f1 * f1;
    SagDerivatives d;
    d.y = phi / G;        // dX/dp
    d.z = q * r / G;      // dX/dr
    d.yy = (dphi + q * d.y * d.y) / G;
    d.zz = (q + q * d.z * d.z) / G;
    d.yz = q * d.y * d.z / G;
    return RotateBack(d, S, C);
}

// Spherical base and the terms b u^p v^q in the coordinates rotated by the freeform tilt.
SagDerivatives FreeformDerivatives(const TOpticalSurface& s, Real y, Real z) {
    surfaces::FreeformTerm terms[MaxTerms];
    const int n = surfaces::FreeformTerms(s, terms);
    const Real S = s.FreeformTiltSin, C = s.FreeformTiltCos;
    const Real u = C * y + S * z, v = -S * y + C * z;
    SagDerivatives d = ConicDerivatives(s.Curvature, 1, u, v);
    auto pw = [](Real x, int e) { return e < 0 ? Real(0) : IntPower(static_cast<uint16_t>(e), x); };
    for (int i = 0; i < n; ++i) {
        const Real b = terms[i].b;
        const int p = terms[i].p, q = terms[i].q;
        if (p > 0) d.y += b * p * pw(u, p - 1) * pw(v, q);
        if (q > 0) d.z += b * q * pw(u, p) * pw(v, q - 1);
        if (p > 1) d.yy += b * p * (p - 1) * pw(u, p - 2) * pw(v, q);
        if (q > 1) d.zz += b * q * (q - 1) * pw(u, p) * pw(v, q - 2);
        if (p > 0 && q > 0) d.yz += b * p * q * pw(u, p - 1) * pw(v, q - 1);
    }
    return RotateBack(d, S, C);
}

void SymmetricCurvatures(const TOpticalSurface& s, TracedShape shape, TD3Ray& ray) {
    const Real c = s.Curvature;
    const bool poly = shape == TracedShape::Asphere;
    if (s.ConicOn != 1 && !poly) {
        ray.CurvT = ray.CurvS = c;
        return;
    }
    const Real K = s.ConicOn == 1 ? s.Conic : 1;
    const Real y = ray.Hit.y, y2 = y * y;
    const Real t = std::sqrt(1 - K * c * c * y2);
    Real d2 = c / (t * t * t);  // x''
    Real d1 = c / t;            // x' / y
    if (poly) {
        const int n = s.AsphericTermCount <= MaxTerms ? s.AsphericTermCount : MaxTerms;
        const Real* a = s.AsphericCoef;
        if (s.AsphericKind == 1) {
            Real S1 = 0, S2 = 0, pw = 1;
            for (int i = 1; i <= n; ++i, pw *= y2) S1 += i * a[i] * pw;
            pw = 1;
            for (int i = 2; i <= n; ++i, pw *= y2) S2 += i * (i - 1) * a[i] * pw;
            d2 += 2 * S1 + 4 * y2 * S2;
            d1 += 2 * S1;
        } else {
            const Real h = std::fabs(y);
            Real Sx = 0, T = 0, pw = 1;
            for (int i = 1; i <= n; ++i, pw *= h) Sx += (i + 1) * a[i] * pw;
            pw = 1;
            for (int i = 3; i <= n; ++i, pw *= h) T += (i * i - 1) * a[i] * pw;
            d2 += Sx + y2 * T;
            if (n >= 2 && y2 > 1e-20L) d2 += 3 * a[2] * h;
            d1 += Sx;
        }
    }
    const Real nx = ray.Normal.x;
    ray.CurvT = d2 * nx * nx * nx;
    ray.CurvS = d1 * nx;
}

// Meridional and sagittal pencils in height-and-angle form (generalised Coddington).
void SymmetricStep(TD3Ray& ray) {
    const Real t = ray.PathLen;
    ray.TanH -= t * ray.TanU;
    ray.TanW = ray.TanH / ray.CosIn;
    ray.TanU = (ray.AbsMu * ray.CosIn * ray.TanU + ray.Gamma * ray.CurvT * ray.TanW) / ray.CosOut;
    ray.TanH = ray.TanW * ray.CosOut;
    ray.SagH -= t * ray.SagU;
    ray.SagU = ray.SagU * ray.AbsMu + ray.Gamma * ray.CurvS * ray.SagH;
}

// Second fundamental form in the tangent basis (t1, t2) of the unit normal.
void CurvatureMatrix(TD3Ray& ray, const Vec3& t1, const Vec3& t2) {
    const Vec3& n = ray.Normal;
    const Real g = n.x - ray.SlopeY * n.y - ray.SlopeZ * n.z;
    const Real yy = ray.SecondYY, zz = ray.SecondZZ, yz = ray.SecondYZ;
    ray.C11 = (t1.y * t1.y * yy + 2 * t1.y * t1.z * yz + t1.z * t1.z * zz) / g;
    ray.C22 = (t2.y * t2.y * yy + 2 * t2.y * t2.z * yz + t2.z * t2.z * zz) / g;
    ray.C12 = (t1.y * t2.y * yy + (t1.y * t2.z + t1.z * t2.y) * yz + t1.z * t2.z * zz) / g;
}

void CopyToMatrices(TD3Ray& ray) {
    for (int j = 0; j < 2; ++j) {
        ray.DirMatrix[0][j] = ray.Ray1Dir[j];
        ray.DirMatrix[1][j] = ray.Ray2Dir[j];
        ray.PosMatrix[0][j] = ray.Ray1Pos[j];
        ray.PosMatrix[1][j] = ray.Ray2Pos[j];
    }
}

// One neighbouring ray through the surface: transfer, meet the tangent plane, refract
// with the normal tilted by the surface curvature, and re-express in the outgoing basis.
void RefractNeighbour(const TD3Ray& ray, Real w[2], Real u[2], const Vec3& e2, const Vec3& e3, const Vec3& f2,
                      const Vec3& f3, const Vec3& t1, const Vec3& t2) {
    const Real t = ray.PathLen;
    w[0] += t * u[0];
    w[1] += t * u[1];
    const Vec3 W = w[0] * e2 + w[1] * e3;
    const Vec3 U = u[0] * e2 + u[1] * e3;
    const Vec3& n = ray.Normal;
    const Real along = Dot(W, n) / ray.CosIn;
    const Real q1 = Dot(W, t1) - along * Dot(ray.PrevDir, t1);
    const Real q2 = Dot(W, t2) - along * Dot(ray.PrevDir, t2);
    const Real v1 = ray.AbsMu * Dot(U, t1) - ray.Gamma * (ray.C11 * q1 + ray.C12 * q2);
    const Real v2 = ray.AbsMu * Dot(U, t2) - ray.Gamma * (ray.C12 * q1 + ray.C22 * q2);
    const Real vn = -(v1 * Dot(ray.Dir, t1) + v2 * Dot(ray.Dir, t2)) / ray.CosOut;
    const Vec3 V = vn * n + v1 * t1 + v2 * t2;
    const Vec3 Q = q1 * t1 + q2 * t2;
    u[0] = Dot(V, f2);
    u[1] = Dot(V, f3);
    w[0] = Dot(Q, f2);
    w[1] = Dot(Q, f3);
}

void GeneralStep(const TOpticalSurface& s, TracedShape shape, bool facet, TD3Ray& ray) {
    const Matrix3 T = MatrixFromDirection(ray.Normal);
    const Vec3 t1 = Row(T, 1), t2 = Row(T, 2);
    const bool sphere = !facet && shape == TracedShape::Conic && s.ConicOn != 1;
    if (sphere) {
        ray.C11 = ray.C22 = s.Curvature;
        ray.C12 = 0;
    } else {
        if (!facet) {
            const SagDerivatives d = SurfaceDerivatives(s, shape, ray.Hit.y, ray.Hit.z);
            ray.SlopeY = d.y;
            ray.SlopeZ = d.z;
            ray.SecondYY = d.yy;
            ray.SecondZZ = d.zz;
            ray.SecondYZ = d.yz;
        }
        CurvatureMatrix(ray, t1, t2);
    }
    const Matrix3 E = MatrixFromDirection(ray.PrevDir), F = MatrixFromDirection(ray.Dir);
    const Vec3 e2 = Row(E, 1), e3 = Row(E, 2), f2 = Row(F, 1), f3 = Row(F, 2);
    RefractNeighbour(ray, ray.Ray1Pos, ray.Ray1Dir, e2, e3, f2, f3, t1, t2);
    RefractNeighbour(ray, ray.Ray2Pos, ray.Ray2Dir, e2, e3, f2, f3, t1, t2);
    CopyToMatrices(ray);
}

// Axial focus position along the ray for a vergence V (0: no focus, reported as 0).
Real FocusFromVergence(bool afocal, Real V, Real L, Real x) {
    if (afocal) return -0.001L * V / (L + x * V);
    return V == 0 ? 0 : x + L / V;
}

void GeneralFinish(const TOptSystem& sys, TD3Ray& ray) {
    const auto& M = ray.PosMatrix;
    const auto& B = ray.DirMatrix;
    const Real det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    if (std::fabs(det) < 1e-30L) return;
    // A = -M^-1 B: the vergence matrix of the pencil (symmetric for a normal congruence).
    const Real A11 = -(M[1][1] * B[0][0] - M[0][1] * B[1][0]) / det;
    const Real A21 = -(-M[1][0] * B[0][0] + M[0][0] * B[1][0]) / det;
    const Real A22 = -(-M[1][0] * B[0][1] + M[0][0] * B[1][1]) / det;
    Real m = std::fabs(A11);
    if (std::fabs(A21) > m) m = std::fabs(A21);
    if (std::fabs(A22) > m) m = std::fabs(A22);
    Real V1 = A11, V2 = A22, theta = 0;
    if (m > 0 && std::fabs(A21 / m) >= 1e-10L) {
        theta = FoldLineAngle(std::atan2(2 * A21, A11 - A22)) / 2;
        const Real sn = std::sin(theta), cs = std::cos(theta);
        V1 = A11 * cs * cs + 2 * A21 * sn * cs + A22 * sn * sn;
        V2 = A11 * sn * sn - 2 * A21 * sn * cs + A22 * cs * cs;
    }
    // V1 belongs to the principal direction theta, V2 to theta + 90 degrees. Keep V1 with
    // the one nearer the meridional neighbouring ray (its transverse offset).
    Real ref = 0;
    if (M[0][0] != 0 || M[0][1] != 0) ref = std::atan2(M[0][1], M[0][0]);
    if (std::fabs(FoldLineAngle(theta + Pi / 2 - ref)) < std::fabs(FoldLineAngle(theta - ref))) {
        const Real t = V1;
        V1 = V2;
        V2 = t;
    }
    const bool afocal = sys.Afocal == 1;
    ray.TanFocusX = FocusFromVergence(afocal, V1, ray.Dir.x, ray.Pos.x);
    ray.SagFocusX = FocusFromVergence(afocal, V2, ray.Dir.x, ray.Pos.x);
}

void SymmetricFinish(const TOptSystem& sys, TD3Ray& ray) {
    const Real L = ray.Dir.x, x = ray.Pos.x;
    if (sys.Afocal == 1) {
        ray.TanFocusX = -0.001L * ray.TanU / (ray.TanH * L + x * ray.TanU);
        ray.SagFocusX = -0.001L * ray.SagU / (ray.SagH * L + x * ray.SagU);
        return;
    }
    ray.TanFocusX = ray.TanU != 0 ? x + L * ray.TanH / ray.TanU : 0;
    ray.SagFocusX = ray.SagU != 0 ? x + L * ray.SagH / ray.SagU : 0;
}

}  // namespace

bool BreaksSymmetry(const TOpticalSurface& s) {
    return s.DecenterOn == 1 || s.CylinderKind != 0 || s.AxisRotationOn == 1 || s.AxisShiftOn == 1 ||
           s.FreeformOn == 1;
}

TracedShape ShapeTraced(const TOpticalSurface& s) {
    if (s.CylinderKind == 1 || s.CylinderKind == 2) return TracedShape::Cylinder;
    const bool iterative = (s.TraceMethod != 0 && s.AsphericKind != 0) || (s.TraceMethod != 0 && s.FreeformOn == 1) ||
                           s.CylinderKind == 3;
    if (!iterative) return TracedShape::Conic;
    // The iterations run one after the other; the last one decides where the ray lands.
    if (s.FreeformOn == 1) return TracedShape::Freeform;
    if (s.CylinderKind != 0) return TracedShape::Toric;
    return TracedShape::Asphere;
}

SagDerivatives SurfaceDerivatives(const TOpticalSurface& s, TracedShape shape, Real y, Real z) {
    const Real K = s.ConicOn == 1 ? s.Conic : 1;
    switch (shape) {
        case TracedShape::Conic:
            return ConicDerivatives(s.Curvature, K, y, z);
        case TracedShape::Asphere: {
            SagDerivatives d = ConicDerivatives(s.Curvature, K, y, z);
            AddPolynomial(s, y, z, d);
            return d;
        }
        case TracedShape::Cylinder:
            // Kind 1: curvature in the x-y section only; kind 2: in the x-z section only.
            if (s.CylinderKind == 1) return ToricDerivatives(s.Curvature, 0, 0, 1, y, z);
            return ToricDerivatives(0, s.CylinderCurvature, 0, 1, y, z);
        case TracedShape::Toric:
            return ToricDerivatives(s.Curvature, s.CylinderCurvature, s.CylinderTiltSin, s.CylinderTiltCos, y, z);
        case TracedShape::Freeform:
            return FreeformDerivatives(s, y, z);
    }
    return {};
}

void DiffBeginSurface(TD3Ray& ray, const TOpticalSurface& s) {
    if (ray.AsymCount != 0 || !BreaksSymmetry(s)) return;
    ray.Ray1Pos[0] = ray.TanH;
    ray.Ray1Pos[1] = 0;
    ray.Ray1Dir[0] = -ray.TanU;
    ray.Ray1Dir[1] = 0;
    ray.Ray2Pos[0] = 0;
    ray.Ray2Pos[1] = ray.SagH;
    ray.Ray2Dir[0] = 0;
    ray.Ray2Dir[1] = -ray.SagU;
    CopyToMatrices(ray);
}

void DiffFrameChange(TD3Ray& ray, const Matrix3& R, bool transposed, const Vec3& dirBefore) {
    const Matrix3 E = MatrixFromDirection(dirBefore), F = MatrixFromDirection(ray.Dir);
    const Vec3 e2 = Row(E, 1), e3 = Row(E, 2);
    const Vec3 re2 = transposed ? R.TransposeTimes(e2) : R * e2;
    const Vec3 re3 = transposed ? R.TransposeTimes(e3) : R * e3;
    const Vec3 f2 = Row(F, 1), f3 = Row(F, 2);
    const Real T00 = Dot(re2, f2), T01 = Dot(re2, f3), T10 = Dot(re3, f2), T11 = Dot(re3, f3);
    for (Real* v : {ray.Ray1Pos, ray.Ray1Dir, ray.Ray2Pos, ray.Ray2Dir}) {
        const Real a = v[0], b = v[1];
        v[0] = a * T00 + b * T10;
        v[1] = a * T01 + b * T11;
    }
    CopyToMatrices(ray);
}

void DiffFresnelFacet(TD3Ray& ray, Real k) {
    const Real y = ray.Hit.y, z = ray.Hit.z;
    const Real r = std::sqrt(y * y + z * z);
    const Real nx = ray.Normal.x / std::sqrt(Dot(ray.Normal, ray.Normal));
    // A cone x = const + k r: straight along the radius, curved round the axis.
    ray.CurvT = 0;
    ray.CurvS = k * nx / r;
    const Real r3 = r * r * r;
    ray.SlopeY = k * y / r;
    ray.SlopeZ = k * z / r;
    ray.SecondYY = k * z * z / r3;
    ray.SecondZZ = k * y * y / r3;
    ray.SecondYZ = -k * y * z / r3;
}

void DiffSurfaceStep(const TOptSystem& sys, TD3Ray& ray, int k) {
    const TOpticalSurface& s = sys.Surface(k);
    if (ray.AsymCount != 0 || BreaksSymmetry(s)) ++ray.AsymCount;
    const bool facet = s.FresnelKind == 1 && ray.FresnelHit == 1;
    const TracedShape shape = ShapeTraced(s);
    if (ray.AsymCount != 0) {
        GeneralStep(s, shape, facet, ray);
    } else {
        if (!facet) SymmetricCurvatures(s, shape, ray);
        SymmetricStep(ray);
    }
}

void DiffFinishStep(const TOptSystem& sys, TD3Ray& ray) {
    if (ray.AsymCount == 0)
        SymmetricFinish(sys, ray);
    else
        GeneralFinish(sys, ray);
}

}  // namespace velm
