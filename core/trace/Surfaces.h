#pragma once
#include "model/OptSystem.h"
#include "trace/D3Ray.h"

namespace velm {

// Intersection of the ray with surface k in the surface's local frame, for line
// index w (the Fresnel step needs the surface power at that line). On entry Foot
// and Dir hold the foot of the perpendicular from the vertex and the unit direction;
// on success Hit, a normal (not yet of unit length) and the grown PathLen are set.
// False when the ray misses the surface or an iteration does not converge.
// A curved-edge Fresnel surface stores the facet offset of this ray in the surface.
bool Intersect(TOptSystem& sys, TD3Ray& ray, int k, int w);
// The same with the surface already at hand (s is surface k of sys). Writes nothing but
// the record: the facet offset of a curved-edge Fresnel surface stays in FresnelOffset.
bool Intersect(const TOptSystem& sys, const TOpticalSurface& s, TD3Ray& ray, int w);

// True when Hit lies inside the aperture of surface k (shape by ApertureShape); the
// central obscuration counts while the system's CentralObscurationOn is set.
bool ApertureTest(const TOptSystem& sys, const TD3Ray& ray, int k);
bool ApertureTest(const TOptSystem& sys, const TOpticalSurface& s, const TD3Ray& ray);
// The same with the obscuration switched by the caller.
bool ApertureTest(const TOpticalSurface& s, const TD3Ray& ray, bool obscuration);

}  // namespace velm
