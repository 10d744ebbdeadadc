#pragma once
#include <cstdint>

#include "model/OptSystem.h"
#include "model/OpticalSurface.h"
#include "model/Vec3.h"

namespace velm {

// Surface outlines and the system layout of the drawings.
//
// Every surface gets three polylines in its own frame (BuildOutline): the rim and the
// meridional and sagittal profiles through its centre. BuildLayout places the outlines of
// surfaces 1..N and the image surface in one frame along the axis; the view operations
// then turn them into integer view coordinates (ScaleLayout, RotateView, FlipViewDepth,
// ShiftView). Truncations outside the signed 32-bit range raise ERangeError, integer sums
// that overflow raise EIntOverflow; the arrays are then left partly updated.

// Fills ProfileY, ProfileZ and RimPoints of the surface in its local frame.
void BuildOutline(TOpticalSurface& s);

// (x, y, z) := m (x, y, z), or m transposed times (x, y, z); all from the old values.
void MatrixRotate(Real& x, Real& y, Real& z, Matrix3 m, bool transposed);
void MatrixRotate(Vec3& v, const Matrix3& m, bool transposed);

// Outlines of surfaces 1..N and the image surface in the common frame of the system.
void BuildLayout(TOptSystem& sys);
// View arrays := Trunc(scale x the model arrays).
void ScaleLayout(TOptSystem& sys, Real scale);
// Rotates every view point by Rz(az) Rx(ax) Ry(ay) (radians), truncating each coordinate.
void RotateView(TOptSystem& sys, Real ax, Real ay, Real az);
// Z := -Z for every view point.
void FlipViewDepth(TOptSystem& sys);
// Adds (dx, dy, dz) to every view point.
void ShiftView(TOptSystem& sys, int32_t dx, int32_t dy, int32_t dz);

// The view rotation Rz(az) Rx(ax) Ry(ay) used by RotateView, for points drawn beside the layout.
Matrix3 ViewRotationMatrix(Real ax, Real ay, Real az);
// m times p with every coordinate truncated (the rotation of RotateView).
IntPoint3 RotateIntPoint(const IntPoint3& p, const Matrix3& m);
// m transposed times p, truncated: the integer form of MatrixRotate with the transpose.
IntPoint3 RotateIntPointTransposed(const IntPoint3& p, const Matrix3& m);

// Checked integer picture arithmetic.
int32_t SubInt32(int32_t a, int32_t b);
IntPoint3 AddPoints(const IntPoint3& a, const IntPoint3& b);
IntPoint3 SubPoints(const IntPoint3& a, const IntPoint3& b);
IntPoint3 TruncPoint(Real x, Real y, Real z);

// Surfaces 1..N followed by the image surface: the surfaces every drawing shows.
template <class F>
void ForEachDrawnSurface(TOptSystem& sys, F&& f) {
    const int n = sys.GetSurfaceCount();
    for (int i = 1; i <= n; ++i) f(sys.Surface(i));
    f(sys.ImageSurface());
}

}  // namespace velm
