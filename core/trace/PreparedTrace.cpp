#include "trace/PreparedTrace.h"

#include <cmath>

#include "trace/RayTrace.h"
#include "trace/surfaces/SurfaceKinds.h"

namespace velm {

bool PlainSurface(const TOpticalSurface& s) {
    const bool closedForm = s.TraceMethod == 0 || (s.AsphericKind == 0 && s.FreeformOn != 1);
    return s.AxisShiftOn != 1 && s.AxisRotationOn != 1 && s.DecenterOn != 1 && s.FresnelKind == 0 &&
           s.CylinderKind == 0 && closedForm && s.ApertureShape == ShapeRound;
}

TPreparedTrace::TPreparedTrace(const TOptSystem& sys, int line) : line_(line) {
    count_ = sys.GetSurfaceCount();
    fast_ = count_ <= MaxSurfaces && line >= 0 && line < 10;
    for (int k = 1; fast_ && k <= count_; ++k) {
        const TOpticalSurface& s = sys.Surface(k);
        if (!PlainSurface(s)) {
            fast_ = false;
            break;
        }
        SurfaceConstants& p = s_[k];
        p.gap = k == 1 ? (sys.ApertureInput == 1 ? 0 : -sys.EntrancePupilPos) : sys.Medium(k - 1).Thickness;
        const bool conic = s.ConicOn == 1;
        p.c = s.Curvature;
        p.cc = conic ? (s.Conic - 1) * p.c : 0;
        p.ckk = p.c * (conic ? s.Conic : 1);
        p.minusC = -p.c;
        const Real rim = s.Diameter / 2;
        p.rimSq = rim * rim;
        p.obscured = s.CentralObscuration > 0;
        const Real hole = s.CentralObscuration / 2;
        p.holeSq = hole * hole;
        p.mu = sys.Medium(k - 1).Index[line] / sys.Medium(k).Index[line];
        p.absMu = std::fabs(p.mu);
        p.muSq = p.mu * p.mu;
    }
}

namespace {

// A fresh record with the start of the given one.
void RestartRecord(TD3Ray& ray) {
    const Vec3 pos = ray.Pos, dir = ray.Dir;
    const Real pupil = ray.PupilPos;
    ray.Reset();
    ray.Pos = pos;
    ray.Dir = dir;
    ray.PupilPos = pupil;
}

}  // namespace

bool TPreparedTrace::Trace(TOptSystem& sys, TD3Ray& ray) const {
    if (!fast_) {
        RestartRecord(ray);
        return TraceRay(sys, ray, line_);
    }
    return Trace(sys, ray, SystemTraceOptions(sys));
}

bool TPreparedTrace::Trace(const TOptSystem& sys, TD3Ray& ray, const TraceOptions& options) const {
    if (!fast_) {
        RestartRecord(ray);
        return TraceRay(sys, ray, line_, options);
    }
    const bool rangeCheck = options.RangeCheck;
    const bool obscuration = options.Obscuration;
    const bool fishEye = sys.FishEye == 1;
    Real px = ray.Pos.x, py = ray.Pos.y, pz = ray.Pos.z;
    Real dx = ray.Dir.x, dy = ray.Dir.y, dz = ray.Dir.z;
    auto fail = [&](Real x, Real z) {
        ray.Pos = {x, FailedRayMark, z};
        ray.Dir = {dx, dy, dz};
        return false;
    };
    if (surfaces::RanAway(px, py, pz)) return fail(px, pz);
    for (int k = 1; k <= count_; ++k) {
        const SurfaceConstants& s = s_[k];
        // Transfer to the foot of the perpendicular from the vertex.
        const Real relX = px - s.gap;
        const Real footDist = -(relX * dx + py * dy + pz * dz);
        const Real fx = relX + footDist * dx, fy = py + footDist * dy, fz = pz + footDist * dz;
        // Sphere or conic: A t^2 - 2 B t + C = 0.
        const Real A = s.cc * dx * dx + s.c;
        const Real B = dx - s.cc * fx * dx;
        const Real C = s.c * (fx * fx + fy * fy + fz * fz) - 2 * fx + s.cc * fx * fx;
        Real t = 0;
        if (std::fabs(C) >= 1e-30L && !surfaces::ChooseRoot(A, B, C, dx, fishEye, t)) return fail(px, pz);
        const Real hx = fx + t * dx, hy = fy + t * dy, hz = fz + t * dz;
        if (surfaces::RanAway(hx, hy, hz)) return fail(px, pz);
        Real nx = 1 - s.ckk * hx, ny = s.minusC * hy, nz = s.minusC * hz;
        const Real inv = 1 / std::sqrt(nx * nx + ny * ny + nz * nz);
        nx *= inv;
        ny *= inv;
        nz *= inv;
        if (rangeCheck) {
            const Real r2 = hy * hy + hz * hz;
            if (r2 > s.rimSq) return fail(px, pz);
            if (obscuration && s.obscured && r2 < s.holeSq) return fail(px, pz);
        }
        px = hx;
        py = hy;
        pz = hz;
        // Snell's law in vector form (a mirror by its negative index ratio).
        const Real cosIn = dx * nx + dy * ny + dz * nz;
        const Real sinSqIn = 1 - cosIn * cosIn;
        const Real sinSqOut = s.muSq * sinSqIn;
        const Real cosSqOut = 1 - sinSqOut;
        if (cosSqOut < 0) return fail(px, pz);  // total reflection
        Real cosOut = std::sqrt(cosSqOut);
        if (cosIn < 0) cosOut = -cosOut;
        if (s.mu < 0) cosOut = -cosOut;
        const Real gamma = cosOut - cosIn * s.absMu;
        dx = s.absMu * dx + gamma * nx;
        dy = s.absMu * dy + gamma * ny;
        dz = s.absMu * dz + gamma * nz;
    }
    ray.Pos = {px, py, pz};
    ray.Dir = {dx, dy, dz};
    return true;
}

}  // namespace velm
