/*
 * Intersects a sphere or conic in closed form. It stores the quadratic coefficients in the ray
 * record, lets ChooseRoot pick the root, then advances Hit and PathLen and sets an unnormalised
 * normal.
 */
#include <cmath>

#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

// Sphere or conic of revolution, closed form: c |P|^2 - 2 x + (K' - 1) c x^2 = 0.
bool IntersectConic(const TOpticalSurface& s, TD3Ray& ray, bool fishEye) {
    const Real c = s.Curvature;
    const bool conic = s.ConicOn == 1;
    const Real cc = conic ? (s.Conic - 1) * c : 0;
    const Vec3& F = ray.Foot;
    const Real L = ray.Dir.x;
    ray.QuadA = cc * L * L + c;
    ray.QuadB = L - cc * F.x * L;
    ray.QuadC = c * Dot(F, F) - 2 * F.x + cc * F.x * F.x;
    Real t = 0;
    // A zero QuadC means the foot already lies on the surface, so t stays 0 and no root is chosen.
    if (std::fabs(ray.QuadC) >= 1e-30L && !ChooseRoot(ray, fishEye, t)) return false;
    ray.PathLen += t;
    ray.Hit = {F.x + t * L, F.y + t * ray.Dir.y, F.z + t * ray.Dir.z};
    const Real kk = conic ? s.Conic : 1;
    ray.Normal = {1 - c * kk * ray.Hit.x, -c * ray.Hit.y, -c * ray.Hit.z};
    return true;
}

}  // namespace velm::surfaces
