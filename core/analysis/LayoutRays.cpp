#include "analysis/LayoutRays.h"

#include <cmath>

#include "model/MathHelpers.h"
#include "model/Outline.h"
#include "trace/RayTrace.h"

namespace velm {

Real StepAngleTenths(Real tenths, bool up) {
    Real v = tenths;
    if (up) {
        if (!(v != 0 && v < -0.9L)) v += 0.1L;
    } else {
        if (!(v > 0.9L)) v -= 0.1L;
    }
    if (v > 0 && v < 0.1L) v = 0;
    if (up && v > 0.9L) v = 0.9L;
    if (!up && v < -0.9L) v = -0.9L;
    if (v > -0.1L && v < 0) v = 0;
    // Keep whole tenths: repeated sums of 0.1 would otherwise drift off the grid and a
    // value just below a tenth could be snapped to zero above.
    v = std::round(v * 10) / 10;
    if (v > 0.9L) v = 0.9L;
    if (v < -0.9L) v = -0.9L;
    if (v == 0) v = 0;  // no negative zero on screen
    return v;
}

Real ImageGap(const TOptSystem& sys) {
    const Real bf = sys.BackFocus[0];
    const Real n = sys.Medium(sys.GetSurfaceCount()).Index[0];
    if ((n > 0 && bf < 0) || (n < 0 && bf > 0)) return -bf;
    return bf;
}

Real PrepareImageStep(const TOptSystem& sys, TOptSystem& scratch) {
    const Real gap = ImageGap(sys);
    scratch.Clear();
    scratch.SetSurfaceCount(1);
    scratch.SetWavelengthCount(1);
    scratch.Surface(1).Assign(sys.ImageSurface());
    scratch.Medium(0).Assign(sys.Medium(sys.GetSurfaceCount()));
    scratch.RayRangeCheck = 0;
    scratch.EntrancePupilPos = -gap;
    return gap;
}

Vec3 ParallelDirection(Real angleDeg) {
    const Real t = std::tan(DegToRad(angleDeg));
    const Real l = 1 / std::sqrt(t * t + 1);
    return {l, -t * l, 0};
}

Vec3 ObjectDirection(const TOptSystem& sys, const Vec3& objectPoint, Real h, Real s) {
    const Vec3 v{sys.EntrancePupilPos - objectPoint.x, h - objectPoint.y, s - objectPoint.z};
    Real length = std::sqrt(Dot(v, v));
    if (v.x < 0) length = -length;
    return (1 / length) * v;
}

namespace {
void StartRay(const TOptSystem& sys, TD3Ray& ray) {
    ray.Reset();
    ray.PupilPos = sys.EntrancePupilPos;
}
}  // namespace

void SetupChiefRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg, const Vec3& objectPoint) {
    StartRay(sys, ray);
    ray.Pos = {};
    if (sys.ObjectAtInfinity()) {
        ray.Dir = ParallelDirection(angleDeg);
        SetChiefRay(sys, ray, angleDeg);
    } else {
        ray.Dir = ObjectDirection(sys, objectPoint, 0, 0);
    }
}

Real MeridionalLimit(TOptSystem& sys, Real angleDeg, const Vec3& objectPoint, bool upper) {
    const Vec3& o = objectPoint;
    if (!sys.ObjectAtInfinity())
        return upper ? UpperMeridionalLimit(sys, o.z, o.y, o.x) : LowerMeridionalLimit(sys, o.z, o.y, o.x);
    TD3Ray probe;
    StartRay(sys, probe);
    probe.Dir = ParallelDirection(angleDeg);
    return upper ? UpperParallelLimit(sys, probe) : LowerParallelLimit(sys, probe);
}

void SetupMeridionalRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg, const Vec3& objectPoint, Real h) {
    StartRay(sys, ray);
    ray.Pos = {0, h, 0};
    ray.Dir = sys.ObjectAtInfinity() ? ParallelDirection(angleDeg) : ObjectDirection(sys, objectPoint, h, 0);
}

void SetupSagittalRimRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg, const Vec3& objectPoint, bool fromBelow) {
    StartRay(sys, ray);
    if (sys.ObjectAtInfinity()) {
        ray.Dir = ParallelDirection(angleDeg);
        if (fromBelow)
            SetSagittalRimRayFromBelow(sys, ray, angleDeg);
        else
            SetSagittalRimRayFromAbove(sys, ray, angleDeg);
        return;
    }
    const Vec3& o = objectPoint;
    const Real s = fromBelow ? LowerSagittalLimit(sys, o.z, o.y, o.x) : UpperSagittalLimit(sys, o.z, o.y, o.x);
    ray.Pos = {0, 0, s};
    ray.Dir = ObjectDirection(sys, objectPoint, 0, s);
}

bool TraceLayoutRay(TOptSystem& sys, TOptSystem& scratch, Real gap, TD3Ray& ray, TD3Ray& imageRay, Real mag,
                    LayoutRayPath& path) {
    TraceRay(sys, ray, 0);
    imageRay.Reset();
    imageRay.PupilPos = scratch.EntrancePupilPos;
    imageRay.Pos = ray.Pos;
    imageRay.Dir = ray.Dir;
    if (ray.Failed()) return false;
    TraceRay(scratch, imageRay, 0);

    const int n = sys.GetSurfaceCount();
    Real s = 0;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) s += sys.Medium(i - 1).Thickness;
        path.Pivot[i] = TruncPoint(s * mag, 0, 0);
        path.Points[i] = TruncPoint((ray.HitX[i] + s) * mag, ray.HitY[i] * mag, ray.HitZ[i] * mag);
    }
    path.Pivot[n + 1] = TruncPoint((s + gap) * mag, 0, 0);
    path.Count = n;
    // A ray that cannot reach the image surface is drawn up to the last surface.
    if (imageRay.Passed()) {
        const Vec3& p = imageRay.Pos;
        path.Points[n + 1] = TruncPoint((s + gap + p.x) * mag, p.y * mag, p.z * mag);
        path.Count = n + 1;
    }
    return true;
}

void ApplyAxisChangesToRay(const TOptSystem& sys, Real mag, LayoutRayPath& path) {
    const int n = sys.GetSurfaceCount();
    auto surface = [&sys, n](int i) -> const TOpticalSurface& {
        return i == n + 1 ? sys.ImageSurface() : sys.Surface(i);
    };
    for (int i = n + 1; i >= 1; --i) {
        const TOpticalSurface& s = surface(i);
        if (s.AxisRotationOn != 1) continue;
        for (int j = i; j <= path.Count; ++j)
            path.Points[j] = AddPoints(RotateIntPointTransposed(SubPoints(path.Points[j], path.Pivot[i]),
                                                                s.RotationMatrix),
                                       path.Pivot[i]);
    }
    for (int i = 1; i <= n + 1; ++i) {
        const TOpticalSurface& s = surface(i);
        if (s.AxisShiftOn != 1) continue;
        const IntPoint3 shift = TruncPoint(s.AxisShift.x * mag, s.AxisShift.y * mag, s.AxisShift.z * mag);
        for (int j = i; j <= path.Count; ++j) path.Points[j] = AddPoints(path.Points[j], shift);
    }
}

bool IsLensElement(const TOptSystem& sys, int i) {
    const Real n1 = sys.Medium(i - 1).Index[0];
    const Real n2 = sys.Medium(i).Index[0];
    return n1 * n2 > 0 && n2 != 1 && n2 != -1;
}

}  // namespace velm
