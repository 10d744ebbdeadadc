#pragma once
#include "model/OpticalSurface.h"
#include "model/Vec3.h"

namespace velm {

// Axial sag x of the surface at the transverse point (y, z): conic base with the
// polynomial terms, or the toric sag for cylinder kinds. Never fails (fallbacks
// for points outside the surface's domain). Freeform terms and Fresnel facets are not included.
Real SurfaceSag(const TOpticalSurface& s, Real y, Real z);

// PowerM[w] and PowerS[w] for the index step n2 - n1.
void SetSurfacePower(TOpticalSurface& s, int w, Real n1, Real n2);

// Rotation whose first row is the unit vector of v; elements below 1e-7 snap to 0.
Matrix3 MatrixFromDirection(const Vec3& v);

}  // namespace velm
