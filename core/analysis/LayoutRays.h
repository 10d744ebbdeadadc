#pragma once
#include "model/OptSystem.h"
#include "model/Vec3.h"
#include "trace/D3Ray.h"

namespace velm {

// Real rays of the layout drawings (plan view and wire-frame view): their set-ups for an
// object at infinity or a finite object point, the trace through the system and on to the
// image surface through a scratch system, and their points in integer picture units.

// One step of the tenths of the incident angle (spin button up or down), kept within
// -0.9..0.9 and on whole tenths, so that up then down always returns to the same value.
Real StepAngleTenths(Real tenths, bool up);

// Distance from the last surface to the image surface drawn by the rays.
Real ImageGap(const TOptSystem& sys);
// Makes `scratch` a one-surface system holding the image surface behind the image space
// of `sys`, traced without aperture check; returns the image gap.
Real PrepareImageStep(const TOptSystem& sys, TOptSystem& scratch);

// Unit direction of a ray parallel to the chief ray of field angle angleDeg.
Vec3 ParallelDirection(Real angleDeg);
// Unit direction from a finite object point to the launch point (0, h, s), pointing forwards.
Vec3 ObjectDirection(const TOptSystem& sys, const Vec3& objectPoint, Real h, Real s);

// Set-ups (each resets the record and copies the entrance pupil position first).
void SetupChiefRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg, const Vec3& objectPoint);
// Start height of the highest (upper) or lowest passing meridional ray.
Real MeridionalLimit(TOptSystem& sys, Real angleDeg, const Vec3& objectPoint, bool upper);
void SetupMeridionalRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg, const Vec3& objectPoint, Real h);
// The sagittal limit ray found scanning from below (or from above).
void SetupSagittalRimRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg, const Vec3& objectPoint, bool fromBelow);

// A ray in picture units: point i at surface i (1..N), point N+1 on the image surface.
struct LayoutRayPath {
    int Count = 0;           // points in use: N + 1, or N when the image step failed
    IntPoint3 Points[66];    // [1..65]
    IntPoint3 Pivot[66];     // (Trunc(axial position of surface i x mag), 0, 0)
};

// Traces the set-up `ray` through `sys` (line index 0) and `imageRay` on through the prepared
// image step, then fills `path`. False when the ray failed in the system: nothing to draw.
bool TraceLayoutRay(TOptSystem& sys, TOptSystem& scratch, Real gap, TD3Ray& ray, TD3Ray& imageRay, Real mag,
                    LayoutRayPath& path);
// The axis rotations (last surface first, about the unshifted axial positions), then the
// axis shifts of the system applied to the points of a ray.
void ApplyAxisChangesToRay(const TOptSystem& sys, Real mag, LayoutRayPath& path);

// Index n1 x n2 > 0 with n2 not +-1 (line index 0): surfaces i and i+1 bound a lens element.
bool IsLensElement(const TOptSystem& sys, int i);

}  // namespace velm
