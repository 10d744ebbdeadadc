#include <cmath>

#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

// Cylinders with the axis along z (kind 1, curvature c in the x-y section) or along y
// (kind 2, CylinderCurvature in the x-z section), closed form.
bool IntersectCylinder(const TOpticalSurface& s, TD3Ray& ray, bool fishEye) {
    const bool alongZ = s.CylinderKind == 1;
    const Real c = alongZ ? s.Curvature : s.CylinderCurvature;
    const Real m = alongZ ? ray.Dir.y : ray.Dir.z;
    const Real f = alongZ ? ray.Foot.y : ray.Foot.z;
    const Vec3& F = ray.Foot;
    const Real L = ray.Dir.x;
    ray.QuadA = (L * L + m * m) * c;
    ray.QuadB = L - (F.x * L + f * m) * c;
    ray.QuadC = (F.x * F.x + f * f) * c - 2 * F.x;
    Real t = 0;
    if (std::fabs(ray.QuadC) >= 1e-30L && !ChooseRoot(ray, fishEye, t)) return false;
    ray.PathLen += t;
    ray.Hit = {F.x + t * L, F.y + t * ray.Dir.y, F.z + t * ray.Dir.z};
    if (alongZ)
        ray.Normal = {1 - c * ray.Hit.x, -c * ray.Hit.y, 0};
    else
        ray.Normal = {1 - c * ray.Hit.x, 0, -c * ray.Hit.z};
    return true;
}

}  // namespace velm::surfaces
