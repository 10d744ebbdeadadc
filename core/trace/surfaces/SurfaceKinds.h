#pragma once
// Intersection routines of the individual surface kinds, called by Intersect.
#include <cmath>

#include "model/OptSystem.h"
#include "trace/D3Ray.h"

namespace velm::surfaces {

// Closed forms: A t^2 - 2 B t + C = 0 from Foot along a direction of axial component L.
// Picks the root by the direction of travel and FishEye; false when the ray misses.
inline bool ChooseRoot(Real A, Real B, Real C, Real L, bool fishEye, Real& t) {
    const Real disc = B * B - A * C;
    if (disc < 0) return false;
    const Real root = std::sqrt(disc);
    // The root of the same sense as the travel: a backward ray takes the other sign,
    // unless the fish-eye option asks for the far intersection.
    const Real den = (L < 0 && !fishEye) ? B - root : B + root;
    if (den == 0 && A == 0) {
        // A plane met by a backward ray with the fish-eye option: the equation is
        // linear, its single root is C / (2 B).
        t = C / (2 * B);
        return true;
    }
    t = C / den;
    return true;
}

// The same with the coefficients in QuadA..C of the record.
inline bool ChooseRoot(TD3Ray& ray, bool fishEye, Real& t) {
    return ChooseRoot(ray.QuadA, ray.QuadB, ray.QuadC, ray.Dir.x, fishEye, t);
}

// Robust solution of a t^2 + b t + c = 0; returns the number of roots (0 = none).
int SolveQuadratic(Real a, Real b, Real c, Real roots[2]);

bool IntersectConic(const TOpticalSurface& s, TD3Ray& ray, bool fishEye);
bool IntersectCylinder(const TOpticalSurface& s, TD3Ray& ray, bool fishEye);

// Start of the iterations: the foot point (method 3) or the vertex tangent plane.
void IterativeStart(const TOpticalSurface& s, TD3Ray& ray);
// One step of the asphere and toric iterations toward the surface sag at Hit.
bool StepTowardSag(const TOpticalSurface& s, TD3Ray& ray, Real sag);

// A trial point this far out belongs to no real surface: the iteration has run away, and
// the ray fails before the polynomial terms of such a point overflow.
constexpr Real RunawayDistance = 1e50L;
inline bool RanAway(Real a, Real b, Real c) {
    return !(std::fabs(a) < RunawayDistance && std::fabs(b) < RunawayDistance && std::fabs(c) < RunawayDistance);
}
bool IterateAsphere(const TOpticalSurface& s, TD3Ray& ray);
bool IterateToric(const TOpticalSurface& s, TD3Ray& ray);
bool IterateFreeform(const TOpticalSurface& s, TD3Ray& ray);

// Freeform term with whole-number powers and its coefficient scaled by the semi-diameter.
struct FreeformTerm {
    Real b;
    int p, q;
};
// Terms of the arbitrary-order surface; raises ERangeError for a power outside 0..65535.
int FreeformTerms(const TOpticalSurface& s, FreeformTerm terms[MaxTerms]);

// The Fresnel step; sets FresnelHit when the ray meets a facet. For a flat edge the
// intersection is then complete; for a curved edge the frame has been moved by the
// facet offset (kept in the record's FresnelOffset) and the ordinary intersection follows.
bool IntersectFresnel(const TOpticalSurface& s, TD3Ray& ray, int w);

}  // namespace velm::surfaces
