#include "analysis/LateralFans.h"

#include <cmath>
#include <memory>

#include "analysis/ImagePlane.h"
#include "platform/Parallel.h"
#include "trace/D3Ray.h"
#include "trace/RayTrace.h"

namespace velm {

void TLateralFans::ClearAberrations() {
    for (auto& line : Meridional)
        for (auto& angle : line)
            for (Real& v : angle) v = 0;
    for (auto& line : Sagittal)
        for (auto& angle : line)
            for (Real& v : angle) v = 0;
}

void TLateralFans::SetAngles(Real largestAngle) {
    // The first graph is the axis: 0, not the -0 of a product with a negative angle.
    for (int n = 1; n <= FanAngleCount; ++n) Angles[n] = n == 1 ? 0 : (n - 1) / Real(4) * largestAngle;
}

namespace {

struct FanRays {
    std::unique_ptr<TD3Ray> ray = std::make_unique<TD3Ray>();
    std::unique_ptr<TD3Ray> cont = std::make_unique<TD3Ray>();
};

// Image point of the chief ray of `angle` (line 0) on the image surface; FailedRayMark
// in y when it does not get there.
Vec3 ChiefImage(TOptSystem& sys, const TOptSystem& scratch, Real angle, FanRays& r) {
    r.ray->Reset();
    r.ray->PupilPos = sys.EntrancePupilPos;
    SetChiefRay(sys, *r.ray, angle);
    if (!TraceRay(sys, *r.ray, 0, SystemTraceOptions(sys)) ||
        !ContinueToImage(scratch, r.ray->Pos, r.ray->Dir, 0, *r.cont))
        return {0, FailedRayMark, FailedRayMark};
    return r.cont->Pos;
}

// Traces a ray from `start` with `dir` and carries it to the image surface. Null when
// either trace failed.
const Vec3* TraceToImage(const TOptSystem& sys, const TOptSystem& scratch, const Vec3& start, const Vec3& dir, int line,
                         FanRays& r) {
    r.ray->Reset();
    r.ray->PupilPos = sys.EntrancePupilPos;
    r.ray->Pos = start;
    r.ray->Dir = dir;
    if (!TraceRay(sys, *r.ray, line, SystemTraceOptions(sys))) return nullptr;
    if (!ContinueToImage(scratch, r.ray->Pos, r.ray->Dir, line, *r.cont)) return nullptr;
    return &r.cont->Pos;
}

// Image points of the chief rays of the five angles; they are searched on all cores.
void ChiefImages(TOptSystem& sys, const TOptSystem& scratch, const TLateralFans& fans, Vec3 chief[FanAngleCount + 1]) {
    ParallelFor(FanAngleCount, [&](int i) {
        FanRays r;
        chief[i + 1] = ChiefImage(sys, scratch, fans.Angles[i + 1], r);
    });
}

}  // namespace

// Every angle, line and fan is independent of the others: they run on all cores, each
// writing only its own entries.
void ComputeMeridionalFans(TOptSystem& sys, TOptSystem& scratch, Real largestAngle, TLateralFans& fans) {
    fans.ClearAberrations();
    fans.SetAngles(largestAngle);
    ParallelFor(FanAngleCount, [&](int i) {
        const int n = i + 1;
        TD3Ray ray;
        ray.Reset();
        ray.PupilPos = sys.EntrancePupilPos;
        ray.Dir = MeridionalFieldDirection(fans.Angles[n]);
        const Real lower = LowerParallelLimit(sys, ray);
        const Real upper = UpperParallelLimit(sys, ray);
        const Real step = std::fabs(upper - lower) / (FanSampleCount - 1);
        fans.PupilY[n][1] = lower;
        for (int j = 2; j < FanSampleCount; ++j) fans.PupilY[n][j] = lower + (j - 1) * step;
        fans.PupilY[n][FanSampleCount] = upper;
    });

    SetupImageSurfaceSystem(sys, scratch, sys.BackFocus[0]);
    Vec3 chief[FanAngleCount + 1];
    ChiefImages(sys, scratch, fans, chief);

    ParallelFor((sys.LastLine + 1) * FanAngleCount, [&](int item) {
        const int i = item / FanAngleCount, n = item % FanAngleCount + 1;
        const Real chiefY = chief[n].y;
        const Vec3 dir = MeridionalFieldDirection(fans.Angles[n]);
        FanRays r;
        for (int j = 1; j <= FanSampleCount; ++j) {
            const Vec3* image = TraceToImage(sys, scratch, {0, fans.PupilY[n][j], 0}, dir, i, r);
            // Without the chief ray there is no reference to measure from.
            fans.Meridional[i][n][j] = image && !IsFailedMark(chiefY) ? image->y - chiefY : FailedRayMark;
        }
    });
}

void ComputeSagittalFans(TOptSystem& sys, TOptSystem& scratch, Real largestAngle, TLateralFans& fans) {
    fans.SetAngles(largestAngle);
    for (int n = 1; n <= FanAngleCount; ++n)
        for (int j = 1; j <= FanSampleCount; ++j)
            fans.PupilZ[n][j] = (j - 1) * (sys.BeamDiameter / 2) / (FanSampleCount - 1);

    SetupImageSurfaceSystem(sys, scratch, sys.BackFocus[0]);
    Vec3 chief[FanAngleCount + 1];
    ChiefImages(sys, scratch, fans, chief);
    ParallelFor(FanAngleCount, [&](int i) {
        const int n = i + 1;
        const bool haveChief = !IsFailedMark(chief[n].y);
        const Vec3 dir = MeridionalFieldDirection(fans.Angles[n]);
        FanRays r;
        for (int j = 1; j <= FanSampleCount; ++j) {
            const Vec3* image = TraceToImage(sys, scratch, {0, 0, fans.PupilZ[n][j]}, dir, 0, r);
            fans.Sagittal[0][n][j] = image && haveChief ? image->z - chief[n].z : FailedRayMark;
        }
    });
}

}  // namespace velm
