#pragma once
// Differential trace along a real ray: two neighbouring rays carried to first order
// so that the meridional and sagittal foci around the ray are known. Called by the
// trace driver when the ray's DiffTrace is 1; not a public interface.
#include "model/OptSystem.h"
#include "trace/D3Ray.h"

namespace velm {

// Second fundamental form at the hit point: first and second sag derivatives (Cartesian y, z).
struct SagDerivatives {
    Real y = 0, z = 0, yy = 0, zz = 0, yz = 0;
};

// True for a surface that is not rotationally symmetric about the axis or not centred:
// from the first such surface on, the trace carries the neighbouring rays as matrices.
bool BreaksSymmetry(const TOpticalSurface& s);

// Start of surface k: converts the meridional and sagittal pencils into the two
// neighbouring rays ahead of the first surface that breaks the symmetry.
void DiffBeginSurface(TD3Ray& ray, const TOpticalSurface& s);

// The ray's direction was just rotated from `dirBefore` by R (or by its transpose):
// re-express the neighbouring rays in the transverse basis of the new direction.
void DiffFrameChange(TD3Ray& ray, const Matrix3& R, bool transposed, const Vec3& dirBefore);

// After refraction at surface k (unit Normal, PrevDir, Dir, CosIn, CosOut, Gamma, AbsMu set).
void DiffSurfaceStep(const TOptSystem& sys, TD3Ray& ray, int k);

// TanFocusX and SagFocusX from the current state (after the decentering is undone).
void DiffFinishStep(const TOptSystem& sys, TD3Ray& ray);

// Facet of a flat-edge Fresnel surface with slope k: stores its curvatures for the surface step.
void DiffFresnelFacet(TD3Ray& ray, Real k);

// Sag derivatives of surface s at (y, z) of the surface the intersection actually
// traced there (facets excepted). Exposed for tests against finite differences.
enum class TracedShape { Conic, Asphere, Cylinder, Toric, Freeform };
TracedShape ShapeTraced(const TOpticalSurface& s);
SagDerivatives SurfaceDerivatives(const TOpticalSurface& s, TracedShape shape, Real y, Real z);

}  // namespace velm
