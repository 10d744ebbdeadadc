#include <cmath>

#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

void IterativeStart(const TOpticalSurface& s, TD3Ray& ray) {
    if (s.TraceMethod == 3) {
        ray.Hit = ray.Foot;
        return;
    }
    // Vertex tangent plane x = 0.
    const Real t = -ray.Foot.x / ray.Dir.x;
    ray.PathLen += t;
    ray.Hit = {0, ray.Foot.y + t * ray.Dir.y, ray.Foot.z + t * ray.Dir.z};
}

bool StepTowardSag(const TOpticalSurface& s, TD3Ray& ray, Real sag) {
    Real dt;
    if (s.TraceMethod > 1) {
        dt = (sag - ray.Hit.x) * ray.Dir.x;
    } else {
        // Newton step to the tangent plane of the surface at (sag, y, z).
        const Real d = Dot(ray.Dir, ray.Normal);
        if (std::fabs(d) < 1e-10L) return false;
        dt = (sag - ray.Hit.x) * ray.Normal.x / d;
    }
    if (std::fabs(dt) < 1e-14L) ray.Iterating = 0;
    ray.Hit += dt * ray.Dir;
    ray.PathLen += dt;
    if (s.TraceMethod == 2) {
        if (std::fabs(dt) > ray.LastStep) return false;  // diverging
        ray.LastStep = std::fabs(dt);
    }
    return true;
}

}  // namespace velm::surfaces
