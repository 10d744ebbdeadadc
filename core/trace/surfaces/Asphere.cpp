/*
 * Finds where a ray meets a conic with added polynomial terms by repeated steps. Each pass
 * evaluates sag and normal at the current hit, then StepTowardSag moves the hit along the ray. The
 * loop succeeds once a step was tiny enough to clear Iterating, and fails on runaway, on a point
 * beyond the conic's reach, on a failed step or after 200 passes.
 */
#include <cmath>

#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

namespace {
constexpr int MaxAspherepasses = 200;
}

// Conic base with polynomial terms in h^2 (even kind) or in h (odd kind), by iteration.
bool IterateAsphere(const TOpticalSurface& s, TD3Ray& ray) {
    ray.Iterating = 1;
    ray.LastStep = 1e10L;
    const Real c = s.Curvature;
    // b is K c^2 for a conic and c^2 for a sphere, the factor under the root of the base sag c h^2
    // / (1 + sqrt(1 - b h^2)).
    const Real b = s.ConicOn == 1 ? s.Conic * c * c : c * c;
    const int n = s.AsphericTermCount <= MaxTerms ? s.AsphericTermCount : MaxTerms;
    const Real* a = s.AsphericCoef;
    for (int pass = 0; pass < MaxAspherepasses; ++pass) {
        if (RanAway(ray.Hit.x, ray.Hit.y, ray.Hit.z)) return false;
        const Real y = ray.Hit.y, z = ray.Hit.z;
        const Real h2 = y * y + z * z;
        const Real e = 1 - b * h2;
        if (e < 0) return false;
        const Real root = std::sqrt(e);
        const Real g = c / root;
        Real sag = c * h2 / (root + 1);
        // Even kind: P = sum a_i h^(2i), and dP is its derivative with respect to h^2, so -2 y dP
        // is the slope term in y.
        if (s.AsphericKind == 1) {
            Real P = 0, dP = 0, pw = 1;  // pw = h2^(i-1)
            for (int i = 1; i <= n; ++i, pw *= h2) {
                P += a[i] * pw * h2;
                dP += i * a[i] * pw;
            }
            sag += P;
            ray.Normal = {1, -g * y - 2 * y * dP, -g * z - 2 * z * dP};
        } else {
            // Odd kind: P = sum a_i h^(i+1), and Q is dP/dh divided by h, so -y Q is the slope
            // term in y.
            const Real h = std::sqrt(h2);
            Real P = 0, Q = 0, pw = 1;  // pw = h^(i-1)
            for (int i = 1; i <= n; ++i, pw *= h) {
                P += a[i] * pw * h2;
                Q += (i + 1) * a[i] * pw;
            }
            sag += P;
            ray.Normal = {1, -g * y - y * Q, -g * z - z * Q};
        }
        // The normal is recomputed before the convergence check, so on return it belongs to the
        // final hit.
        if (ray.Iterating == 0) return true;
        if (!StepTowardSag(s, ray, sag)) return false;
    }
    return false;
}

}  // namespace velm::surfaces
