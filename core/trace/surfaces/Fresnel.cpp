#include <cmath>

#include "model/SurfaceGeometry.h"
#include "trace/DifferentialTrace.h"
#include "trace/surfaces/SurfaceKinds.h"

namespace velm::surfaces {

namespace {

// Flat edge: the facet is a cone whose slope follows the base surface across the zone.
bool IntersectFlatFacet(const TOpticalSurface& s, TD3Ray& ray, Real base, Real ro, Real ri) {
    const Real L = ray.Dir.x, M = ray.Dir.y, N = ray.Dir.z;
    const Real t0 = -ray.Foot.x / L;
    ray.PathLen += t0;
    ray.Pos = {0, ray.Foot.y + t0 * M, ray.Foot.z + t0 * N};
    const Real sagOuter = SurfaceSag(s, ro, 0);
    const Real sagInner = SurfaceSag(s, ri, 0);
    if (sagOuter == sagInner) return false;
    const Real k = (sagOuter - sagInner) / s.FresnelPitch;
    const Real X0 = ro + base / k;
    const Real k2 = k * k;
    const Vec3& P = ray.Pos;
    const Real a = L * L - (M * M + N * N) * k2;
    const Real b = 2 * (k * X0 * L - (P.y * M + P.z * N) * k2);
    const Real c = (X0 * X0 - P.y * P.y - P.z * P.z) * k2;
    Real roots[2];
    const int count = SolveQuadratic(a, b, c, roots);
    if (count == 0) return false;
    Real t = roots[0];
    if (count == 2 && std::fabs(roots[1]) < std::fabs(t)) t = roots[1];
    ray.Pos += t * ray.Dir;
    ray.Hit = ray.Pos;
    ray.PathLen += t;
    ray.Normal = {-(ray.Pos.x + k * X0), ray.Pos.y * k2, ray.Pos.z * k2};
    if (ray.DiffTrace == 1) DiffFresnelFacet(ray, k);
    return true;
}

}  // namespace

bool IntersectFresnel(const TOpticalSurface& s, TD3Ray& ray, int w) {
    const Real base = s.PowerM[w] > 0 ? -SurfaceSag(s, s.FresnelZeroZone, 0) : 0;
    // Where the ray crosses the plane of the facets' outer edges.
    const Real L = ray.Dir.x;
    // A ray (nearly) parallel to the facet plane meets it nowhere near the lens: it fails.
    if (!(std::fabs(L) * RunawayDistance > std::fabs(-base - ray.Foot.x))) return false;
    const Real t = (-base - ray.Foot.x) / L;
    const Real y = ray.Foot.y + t * ray.Dir.y, z = ray.Foot.z + t * ray.Dir.z;
    const Real r = std::sqrt(y * y + z * z);
    if (r <= s.FresnelZeroZone) {
        ray.FresnelHit = 0;  // central zone: the plain base surface
        return true;
    }
    ray.FresnelHit = 1;
    const Real zone = std::trunc((r - s.FresnelZeroZone) / s.FresnelPitch);
    const Real ro = s.FresnelZeroZone + s.FresnelPitch * (zone + 1);
    const Real ri = ro - s.FresnelPitch;
    if (s.FresnelKind == 2) {
        // Curved edge: the zone's piece of the base surface, moved axially so that its
        // outer edge lies on the facet plane; the base surface is intersected in that frame.
        const Real offset = -SurfaceSag(s, ro, 0) - base;
        ray.FresnelOffset = offset;
        const Real tm = L * offset;
        ray.PathLen += tm;
        ray.Foot = {ray.Foot.x + L * tm - offset, ray.Foot.y + ray.Dir.y * tm, ray.Foot.z + ray.Dir.z * tm};
        return true;
    }
    return IntersectFlatFacet(s, ray, base, ro, ri);
}

}  // namespace velm::surfaces
