#include "trace/AberrationCurves.h"

#include <cmath>
#include <memory>

#include "model/MathHelpers.h"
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

}  // namespace

void SphericalAberrationCurves(TOptSystem& sys, TLineCurves& sa, TAberrationCurve& osc) {
    auto ray = std::make_unique<TD3Ray>();
    const Real q = PupilDiameter(sys) / 2 / 39;
    const bool finiteObject = sys.ObjectDistance >= InfinityLimit;
    for (int i = 0; i <= sys.LastLine; ++i) {
        for (int j = 2; j <= CurveSamples; ++j) {
            StartRay(sys, *ray);
            const Real h = (j - 1) * q;
            if (finiteObject)
                ray->SetMeridionalFromPoint(0, 0, sys.ObjectDistance, h);
            else
                ray->SetParallel(h);
            const Real y0 = ray->Pos.y;
            const Real l0 = ray->Dir.x;
            if (TraceRay(sys, *ray, i)) {
                sa[i][j] = ray->Pos.x - (ray->Dir.x / ray->Dir.y) * ray->Pos.y - sys.BackFocus[0];
                if (i == 0) osc[j] = finiteObject ? 0 : -y0 * l0 / ray->Dir.y - sys.FocalLength[0];
            } else {
                sa[i][j] = FailedRayMark;
                if (i == 0) osc[j] = FailedRayMark;
            }
        }
        sa[i][1] = sys.BackFocus[i] - sys.BackFocus[0];
    }
    osc[1] = 0;
}

void AstigmatismCurves(TOptSystem& sys, TAberrationCurve& tan, TAberrationCurve& sag, Real aMax) {
    auto ray = std::make_unique<TD3Ray>();
    for (int j = 2; j <= CurveSamples; ++j) {
        StartRay(sys, *ray);
        SetChiefRay(sys, *ray, CurveFieldAngle(aMax, j));
        ray->DiffTrace = 1;
        ray->ResetDifferential();
        if (TraceRay(sys, *ray, 0)) {
            tan[j] = ray->TanFocusX - sys.BackFocus[0];
            sag[j] = ray->SagFocusX - sys.BackFocus[0];
        } else {
            // The focus of a ray that never left the system means nothing.
            tan[j] = sag[j] = FailedRayMark;
        }
    }
    tan[1] = sag[1] = 0;
}

void DistortionCurve(TOptSystem& sys, TAberrationCurve& dist, Real aMax) {
    auto ray = std::make_unique<TD3Ray>();
    for (int j = 2; j <= CurveSamples; ++j) {
        const Real a = CurveFieldAngle(aMax, j);
        const Real ideal = Tan(DegToRad(a)) * sys.FocalLength[0];
        if (std::fabs(ideal) <= 1e-30L) continue;
        StartRay(sys, *ray);
        SetChiefRay(sys, *ray, a);
        if (!TraceRay(sys, *ray, 0)) {
            dist[j] = FailedRayMark;
            continue;
        }
        const Real real = HeightInFocalPlane(sys, *ray);
        dist[j] = (std::fabs(real) - std::fabs(ideal)) / std::fabs(ideal) * 100;
    }
    dist[1] = 0;
}

void LateralColourCurves(TOptSystem& sys, TLineCurves& lat, Real aMax) {
    auto ray = std::make_unique<TD3Ray>();
    for (int j = 2; j <= CurveSamples; ++j) {
        StartRay(sys, *ray);
        SetChiefRay(sys, *ray, CurveFieldAngle(aMax, j));
        // The chief-ray search is costly: keep its start and relaunch it for every line.
        const Vec3 startPos = ray->Pos;
        const Vec3 startDir = ray->Dir;
        const bool basePassed = TraceRay(sys, *ray, 0);
        const Real y0 = basePassed ? HeightInFocalPlane(sys, *ray) : FailedRayMark;
        lat[0][j] = basePassed ? 0 : FailedRayMark;
        for (int i = 1; i <= sys.LastLine; ++i) {
            if (!basePassed) {
                lat[i][j] = FailedRayMark;
                continue;
            }
            StartRay(sys, *ray);
            ray->Pos = startPos;
            ray->Dir = startDir;
            lat[i][j] = TraceRay(sys, *ray, i) ? HeightInFocalPlane(sys, *ray) - y0 : FailedRayMark;
        }
    }
    for (int i = 0; i <= sys.LastLine; ++i) lat[i][1] = 0;
}

}  // namespace velm
