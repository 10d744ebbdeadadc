/*
 * Intersects a sphere plus polynomial terms b u^p v^q by Newton iteration, in coordinates rotated
 * by the freeform tilt. FreeformTerms converts the stored powers to whole numbers and rescales the
 * coefficients. IterateFreeform starts from the Hit already in the ray, updates Hit.x, u and v,
 * and rotates back into y and z only on convergence.
 */
#include <cmath>

#include "model/MathHelpers.h"
#include "platform/Errors.h"
#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

namespace {
constexpr int MaxFreeformPasses = 300;

// The fraction is dropped; a negative, NaN or over-65535 power throws, keeping every power within
// the uint16_t range IntPower takes.
int WholePower(Real p) {
    const Real t = std::trunc(p);
    if (!(t >= 0 && t <= 65535)) throw ERangeError();
    return static_cast<int>(t);
}
}  // namespace

int FreeformTerms(const TOpticalSurface& s, FreeformTerm terms[MaxTerms]) {
    const int n = s.FreeformTermCount <= MaxTerms ? s.FreeformTermCount : MaxTerms;
    const Real R = s.Diameter / 2;
    for (int i = 1; i <= n; ++i) {
        FreeformTerm& t = terms[i - 1];
        t.p = WholePower(s.FreeformYPower[i]);
        t.q = WholePower(s.FreeformZPower[i]);
        // Coefficients are entered for coordinates normalised by the semi-diameter.
        const int order = t.p + t.q;
        // The coefficient becomes coef / R^(p+q); for example R = 10, p = 2, q = 1 gives coef /
        // 1000. Any term with order above zero needs R > 0 for the logarithm.
        t.b = order == 0 ? s.FreeformCoef[i] : s.FreeformCoef[i] / std::exp(order * std::log(R));
    }
    return n;
}

// Spherical base plus terms b u^p v^q in coordinates rotated by the freeform tilt,
// by Newton iteration along the ray.
bool IterateFreeform(const TOpticalSurface& s, TD3Ray& ray) {
    FreeformTerm terms[MaxTerms];
    const int n = FreeformTerms(s, terms);
    const Real c = s.Curvature;
    const Real S = s.FreeformTiltSin, C = s.FreeformTiltCos;
    const Real L = ray.Dir.x;
    Real u = C * ray.Hit.y + S * ray.Hit.z;
    Real v = -S * ray.Hit.y + C * ray.Hit.z;
    const Real du = C * ray.Dir.y + S * ray.Dir.z;
    const Real dv = -S * ray.Dir.y + C * ray.Dir.z;
    for (int pass = 0; pass < MaxFreeformPasses; ++pass) {
        if (RanAway(ray.Hit.x, u, v)) return false;
        const Real r2 = u * u + v * v;
        const Real e = 1 - r2 * c * c;
        if (e < 0) return false;
        const Real root = std::sqrt(e);
        Real sag = r2 * c / (root + 1);
        Real Nu = -c * u / root;
        Real Nv = -c * v / root;
        for (int i = 0; i < n; ++i) {
            const FreeformTerm& t = terms[i];
            const Real up = IntPower(static_cast<uint16_t>(t.p), u);
            const Real vq = IntPower(static_cast<uint16_t>(t.q), v);
            sag += t.b * up * vq;
            if (t.p > 0) Nu -= t.b * t.p * IntPower(static_cast<uint16_t>(t.p - 1), u) * vq;
            if (t.q > 0) Nv -= t.b * t.q * up * IntPower(static_cast<uint16_t>(t.q - 1), v);
        }
        // Newton step on x(t) - sag(u(t), v(t)): Nu and Nv are minus the slopes, so the
        // denominator is that function's derivative along the ray.
        const Real dt = (sag - ray.Hit.x) / (L + Nu * du + Nv * dv);
        ray.Hit.x += L * dt;
        u += du * dt;
        v += dv * dt;
        ray.PathLen += dt;
        // After convergence, u and v are rotated back with the inverse rotation, and the normal is
        // rotated the same way.
        if (std::fabs(dt) < 1e-10L) {
            ray.Hit.y = C * u - S * v;
            ray.Hit.z = S * u + C * v;
            ray.Normal = {1, C * Nu - S * Nv, S * Nu + C * Nv};
            return true;
        }
    }
    return false;
}

}  // namespace velm::surfaces
