#pragma once
#include "model/OptSystem.h"
#include "trace/D3Ray.h"

namespace velm {

// Carries rays that left the last surface of a system on to its image surface.
// `scratch` becomes a one-surface system: a copy of sys's image surface, with the
// image-space medium of sys in front of it and its launch plane `distance` behind the
// last surface of sys, no aperture check. A ray is continued by starting a second
// record at its Pos and Dir and tracing it through `scratch`.
void SetupImageSurfaceSystem(const TOptSystem& sys, TOptSystem& scratch, Real distance);

// Continues a ray (its final Pos and Dir in the frame of the last surface) on the image
// surface with line `line`. True when it passed; `cont` then holds the image point.
// Writes nothing but `cont`.
bool ContinueToImage(const TOptSystem& scratch, const Vec3& pos, const Vec3& dir, int line, TD3Ray& cont);

// Direction of a field angle (degrees) in the meridional plane: L = 1/sqrt(tan^2 a + 1),
// M = -tan a L, N = 0 (a negative angle gives a rising ray).
Vec3 MeridionalFieldDirection(Real angleDeg);
// The same in the sagittal plane: N = -tan a L, M = 0.
Vec3 SagittalFieldDirection(Real angleDeg);

}  // namespace velm
