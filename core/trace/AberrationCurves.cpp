#include "trace/AberrationCurves.h"

#include <cmath>
#include <memory>

#include "model/MathHelpers.h"
#include "platform/Parallel.h"
#include "trace/D3Ray.h"
#include "trace/RayTrace.h"

namespace velm {

namespace {

// A fresh record set up as every trace expects it: reset, entrance pupil copied.
void StartRay(const TOptSystem& sys, TD3Ray& ray) {
    ray.Reset();
    ray.PupilPos = sys.EntrancePupilPos;
}

// Height of the traced ray where it crosses the paraxial image plane of line 0.
Real HeightInFocalPlane(const TOptSystem& sys, const TD3Ray& ray) {
    return (ray.Dir.y / ray.Dir.x) * (sys.BackFocus[0] - ray.Pos.x) + ray.Pos.y;
}

Real PupilDiameter(const TOptSystem& sys) {
    return sys.BeamDiameter != 0 ? sys.BeamDiameter : sys.Surface(1).Diameter;
}

// The samples of a curve are independent of each other: they are computed on all cores in
// groups of a few, each group with its own ray record, and every sample writes only its
// own entries.
constexpr int SamplesPerGroup = 4;

// Runs sample(j, ray) for j = 2..40 on all cores.
template <class Sample>
void ForEachSample(const Sample& sample) {
    ParallelForRanges(CurveSamples - 1, SamplesPerGroup, [&](int begin, int end) {
        auto ray = std::make_unique<TD3Ray>();
        for (int item = begin; item < end; ++item) sample(item + 2, *ray);
    });
}

}  // namespace

void SphericalAberrationCurves(TOptSystem& sys, TLineCurves& sa, TAberrationCurve& osc) {
    const Real q = PupilDiameter(sys) / 2 / 39;
    const bool finiteObject = sys.ObjectDistance >= InfinityLimit;
    const TraceOptions options = SystemTraceOptions(sys);
    ForEachSample([&](int j, TD3Ray& ray) {
        for (int i = 0; i <= sys.LastLine; ++i) {
            StartRay(sys, ray);
            const Real h = (j - 1) * q;
            if (finiteObject)
                ray.SetMeridionalFromPoint(0, 0, sys.ObjectDistance, h);
            else
                ray.SetParallel(h);
            const Real y0 = ray.Pos.y;
            const Real l0 = ray.Dir.x;
            if (TraceRay(sys, ray, i, options)) {
                sa[i][j] = ray.Pos.x - (ray.Dir.x / ray.Dir.y) * ray.Pos.y - sys.BackFocus[0];
                if (i == 0) osc[j] = finiteObject ? 0 : -y0 * l0 / ray.Dir.y - sys.FocalLength[0];
            } else {
                sa[i][j] = FailedRayMark;
                if (i == 0) osc[j] = FailedRayMark;
            }
        }
    });
    for (int i = 0; i <= sys.LastLine; ++i) sa[i][1] = sys.BackFocus[i] - sys.BackFocus[0];
    osc[1] = 0;
}

void FindChiefRays(TOptSystem& sys, Real aMax, TChiefRays& chief) {
    ForEachSample([&](int j, TD3Ray& ray) {
        chief.Angle[j] = CurveFieldAngle(aMax, j);
        StartRay(sys, ray);
        SetChiefRay(sys, ray, chief.Angle[j]);
        chief.Pos[j] = ray.Pos;
        chief.Dir[j] = ray.Dir;
    });
}

void AstigmatismCurves(TOptSystem& sys, TAberrationCurve& tan, TAberrationCurve& sag, Real aMax) {
    TChiefRays chief;
    FindChiefRays(sys, aMax, chief);
    AstigmatismCurves(sys, tan, sag, chief);
}

void AstigmatismCurves(TOptSystem& sys, TAberrationCurve& tan, TAberrationCurve& sag, const TChiefRays& chief) {
    const TraceOptions options = SystemTraceOptions(sys);
    ForEachSample([&](int j, TD3Ray& ray) {
        StartRay(sys, ray);
        ray.Pos = chief.Pos[j];
        ray.Dir = chief.Dir[j];
        ray.DiffTrace = 1;
        ray.ResetDifferential();
        if (TraceRay(sys, ray, 0, options)) {
            tan[j] = ray.TanFocusX - sys.BackFocus[0];
            sag[j] = ray.SagFocusX - sys.BackFocus[0];
        } else {
            // The focus of a ray that never left the system means nothing.
            tan[j] = sag[j] = FailedRayMark;
        }
    });
    tan[1] = sag[1] = 0;
}

void DistortionCurve(TOptSystem& sys, TAberrationCurve& dist, Real aMax) {
    // Only the samples with an ideal height need their chief ray.
    TChiefRays chief;
    ForEachSample([&](int j, TD3Ray& ray) {
        chief.Angle[j] = CurveFieldAngle(aMax, j);
        if (std::fabs(Tan(DegToRad(chief.Angle[j])) * sys.FocalLength[0]) <= 1e-30L) return;
        StartRay(sys, ray);
        SetChiefRay(sys, ray, chief.Angle[j]);
        chief.Pos[j] = ray.Pos;
        chief.Dir[j] = ray.Dir;
    });
    DistortionCurve(sys, dist, chief);
}

void DistortionCurve(TOptSystem& sys, TAberrationCurve& dist, const TChiefRays& chief) {
    const TraceOptions options = SystemTraceOptions(sys);
    ForEachSample([&](int j, TD3Ray& ray) {
        const Real ideal = Tan(DegToRad(chief.Angle[j])) * sys.FocalLength[0];
        if (std::fabs(ideal) <= 1e-30L) return;
        StartRay(sys, ray);
        ray.Pos = chief.Pos[j];
        ray.Dir = chief.Dir[j];
        if (!TraceRay(sys, ray, 0, options)) {
            dist[j] = FailedRayMark;
            return;
        }
        const Real real = HeightInFocalPlane(sys, ray);
        dist[j] = (std::fabs(real) - std::fabs(ideal)) / std::fabs(ideal) * 100;
    });
    dist[1] = 0;
}

void LateralColourCurves(TOptSystem& sys, TLineCurves& lat, Real aMax) {
    TChiefRays chief;
    FindChiefRays(sys, aMax, chief);
    LateralColourCurves(sys, lat, chief);
}

void LateralColourCurves(TOptSystem& sys, TLineCurves& lat, const TChiefRays& chief) {
    const TraceOptions options = SystemTraceOptions(sys);
    ForEachSample([&](int j, TD3Ray& ray) {
        // One chief ray, relaunched for every line.
        StartRay(sys, ray);
        ray.Pos = chief.Pos[j];
        ray.Dir = chief.Dir[j];
        const bool basePassed = TraceRay(sys, ray, 0, options);
        const Real y0 = basePassed ? HeightInFocalPlane(sys, ray) : FailedRayMark;
        lat[0][j] = basePassed ? 0 : FailedRayMark;
        for (int i = 1; i <= sys.LastLine; ++i) {
            if (!basePassed) {
                lat[i][j] = FailedRayMark;
                continue;
            }
            StartRay(sys, ray);
            ray.Pos = chief.Pos[j];
            ray.Dir = chief.Dir[j];
            lat[i][j] = TraceRay(sys, ray, i, options) ? HeightInFocalPlane(sys, ray) - y0 : FailedRayMark;
        }
    });
    for (int i = 0; i <= sys.LastLine; ++i) lat[i][1] = 0;
}

}  // namespace velm
