/*
 * Solves a t^2 + b t + c = 0 after dividing by the largest coefficient magnitude, so the fixed
 * tolerances act relative to the coefficients.
 */
#include <cmath>

#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

int SolveQuadratic(Real a, Real b, Real c, Real roots[2]) {
    Real m = std::fabs(a);
    if (std::fabs(b) > m) m = std::fabs(b);
    if (std::fabs(c) > m) m = std::fabs(c);
    // All coefficients negligible: reported as no roots.
    if (m < 1e-30L) return 0;
    a /= m;
    b /= m;
    c /= m;
    if (std::fabs(a) < 1e-20L) {
        if (std::fabs(b) < 1e-20L) return 0;
        roots[0] = -c / b;
        return 1;
    }
    Real D = b * b - 4 * a * c;
    if (D < -1e-20L) return 0;
    // A discriminant negligible against (2a)^2 gives a single double root.
    if (std::fabs(D / ((2 * a) * (2 * a))) < 1e-20L) {
        roots[0] = -b / (2 * a);
        return 1;
    }
    if (D < 0) D = 0;  // within the tolerance above: a touching root
    if (std::fabs(b) >= 1e-20L) {
        const Real sign = b < 0 ? -1 : 1;
        // Stable form: the larger-magnitude root comes from the formula, the other from the
        // product c/a. For a = 1, b = -3, c = 2 this gives 2, then 1.
        roots[0] = (-b - sign * std::sqrt(D)) / (2 * a);
        roots[1] = (c / a) / roots[0];
        return 2;
    }
    // With b near zero the roots are ±sqrt(-c/a); a slightly negative ratio is clamped to 0.
    Real r = -c / a;
    if (r < 0) r = 0;
    roots[0] = std::sqrt(r);
    roots[1] = -roots[0];
    return 2;
}

}  // namespace velm::surfaces
