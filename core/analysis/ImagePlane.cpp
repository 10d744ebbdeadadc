#include "analysis/ImagePlane.h"

#include <cmath>

#include "model/MathHelpers.h"
#include "trace/RayTrace.h"

namespace velm {

void SetupImageSurfaceSystem(const TOptSystem& sys, TOptSystem& scratch, Real distance) {
    scratch.Clear();
    scratch.SetSurfaceCount(1);
    scratch.Surface(1).Assign(sys.ImageSurface());
    scratch.SetWavelengthCount(sys.WavelengthCount);
    scratch.Medium(0).Assign(sys.Medium(sys.GetSurfaceCount()));
    scratch.EntrancePupilPos = -distance;
    scratch.RayRangeCheck = 0;
}

bool ContinueToImage(const TOptSystem& scratch, const Vec3& pos, const Vec3& dir, int line, TD3Ray& cont) {
    cont.Reset();
    cont.PupilPos = scratch.EntrancePupilPos;
    cont.Pos = pos;
    cont.Dir = dir;
    return TraceRay(scratch, cont, line, SystemTraceOptions(scratch));
}

Vec3 MeridionalFieldDirection(Real angleDeg) {
    const Real t = Tan(DegToRad(angleDeg));
    const Real l = 1 / std::sqrt(t * t + 1);
    return {l, -t * l, 0};
}

Vec3 SagittalFieldDirection(Real angleDeg) {
    const Real t = Tan(DegToRad(angleDeg));
    const Real l = 1 / std::sqrt(t * t + 1);
    return {l, 0, -t * l};
}

}  // namespace velm
