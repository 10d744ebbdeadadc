/*
 * Sends a ray-surface intersection to the closed-form conic, the cylinder, the Fresnel step or the
 * iterative routines, according to the surface's flags. The non-const overload also copies the
 * facet offset from the ray into the surface after a curved-edge Fresnel hit.
 */
#include "trace/Surfaces.h"
#include "trace/surfaces/SurfaceKinds.h"

namespace velm {

using namespace surfaces;

bool Intersect(TOptSystem& sys, TD3Ray& ray, int k, int w) {
    TOpticalSurface& s = sys.Surface(k);
    const bool met = Intersect(sys, static_cast<const TOpticalSurface&>(s), ray, w);
    if (s.FresnelKind == 2 && ray.FresnelHit == 1) s.FresnelOffset = ray.FresnelOffset;
    return met;
}

bool Intersect(const TOptSystem& sys, const TOpticalSurface& s, TD3Ray& ray, int w) {
    const bool fishEye = sys.FishEye == 1;
    // The common case first: a sphere or conic met in closed form.
    if (s.FresnelKind == 0 && s.CylinderKind == 0 && (s.TraceMethod == 0 || (s.AsphericKind == 0 && s.FreeformOn != 1)))
        return IntersectConic(s, ray, fishEye);
    if (s.FresnelKind != 0) {
        if (!IntersectFresnel(s, ray, w)) return false;
        // A flat-edge facet hit is already complete. The central zone and curved-edge hits go on
        // to the base surface, the latter in the shifted frame.
        if (s.FresnelKind == 1 && ray.FresnelHit) return true;
    }
    if (s.CylinderKind == 1 || s.CylinderKind == 2) return IntersectCylinder(s, ray, fishEye);
    // Iteration is used only with a nonzero TraceMethod, or for CylinderKind 3. The asphere, toric
    // and freeform steps then run in that order, each starting from the Hit left by the one
    // before.
    const bool iterative = (s.TraceMethod != 0 && s.AsphericKind != 0) || (s.TraceMethod != 0 && s.FreeformOn == 1) ||
                           s.CylinderKind == 3;
    if (!iterative) return IntersectConic(s, ray, fishEye);
    IterativeStart(s, ray);
    if (s.AsphericKind != 0 && !IterateAsphere(s, ray)) return false;
    if (s.CylinderKind != 0 && !IterateToric(s, ray)) return false;
    if (s.FreeformOn == 1 && !IterateFreeform(s, ray)) return false;
    return true;
}

}  // namespace velm
