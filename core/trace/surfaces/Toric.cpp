/*
 * Intersects a toric surface iteratively, in the same loop as the asphere. The hit is rotated by
 * the cylinder tilt into p, the section of curvature c, and r, the section of curvature q. Sag and
 * normal are then evaluated and StepTowardSag advances the hit, for at most 200 passes.
 */
#include <cmath>

#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

namespace {
constexpr int MaxToricPasses = 200;
}

// Toric surface of any orientation: curvature c in the rotated y section, q in the
// rotated z section, by iteration.
bool IterateToric(const TOpticalSurface& s, TD3Ray& ray) {
    ray.Iterating = 1;
    ray.LastStep = 1e10L;
    const Real c = s.Curvature, q = s.CylinderCurvature;
    const Real S = s.CylinderTiltSin, C = s.CylinderTiltCos;
    for (int pass = 0; pass < MaxToricPasses; ++pass) {
        const Real p = ray.Hit.y * C + ray.Hit.z * S;
        const Real r = -ray.Hit.y * S + ray.Hit.z * C;
        const Real p2 = p * p;
        const Real o = 1 - (p * c) * (p * c);
        // A negative o or v puts the point outside the torus' real extent, so the ray fails.
        if (o < 0) return false;
        const Real so = std::sqrt(o);
        const Real u = 1 / (so + 1);
        const Real a = 1 - u * q * c * p2;
        const Real v = a * a - (r * q) * (r * q);
        if (v < 0) return false;
        const Real sag = (2 * u * c * p2 - u * u * q * c * c * p2 * p2 + r * r * q) / (std::sqrt(v) + 1);
        const Real d = p * ((q - c) / so - q);
        ray.Normal = {1 - sag * q, d * C + r * q * S, d * S - r * q * C};
        // The normal is computed before the convergence check, so it matches the returned Hit.
        if (ray.Iterating == 0) return true;
        if (!StepTowardSag(s, ray, sag)) return false;
    }
    return false;
}

}  // namespace velm::surfaces
