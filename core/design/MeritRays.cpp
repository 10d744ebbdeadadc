#include "design/MeritRays.h"

#include <memory>

#include "analysis/ImagePlane.h"
#include "analysis/SpotDiagram.h"
#include "trace/D3Ray.h"
#include "trace/PreparedTrace.h"

namespace velm {

void SetPupilGrid(TMeritRayGrid& grid, int side, Real diameter) {
    grid.PupilY.clear();
    grid.PupilZ.clear();
    // CentreRay stays -1 when no grid point lies exactly at (0, 0).
    grid.CentreRay = -1;
    for (int j = 1; j <= side * side; ++j) {
        Real py, pz;
        SpotGridPoint(side, diameter, j, py, pz);
        // Recorded before the point is appended, so it is the index that point takes.
        if (py == 0 && pz == 0) grid.CentreRay = grid.RayCount();
        grid.PupilY.push_back(py);
        grid.PupilZ.push_back(pz);
    }
}

void TMeritRayTrace::Resize(const TMeritRayGrid& grid) {
    const size_t fields = static_cast<size_t>(grid.FieldCount());
    ChiefY.assign(fields, 0);
    ChiefZ.assign(fields, 0);
    ChiefPassed.assign(fields, 0);
    const size_t n = static_cast<size_t>(grid.Size());
    // Zeroing means that skipped or failed rays keep 0 positions.
    Y.assign(n, 0);
    Z.assign(n, 0);
    Passed.assign(n, 0);
}

namespace {

// One ray from (0, y, z) on the entrance pupil plane along `dir`, through the system and on
// to the image plane, as the spot diagram traces its grids. False when it failed.
bool TraceToImage(TOptSystem& sys, TOptSystem& imagePlane, const TPreparedTrace& systemTrace,
                  const TPreparedTrace& imageTrace, const Vec3& dir, Real y, Real z, TD3Ray& ray, TD3Ray& cont,
                  Real& imageY, Real& imageZ) {
    ray.PupilPos = sys.EntrancePupilPos;
    ray.Pos = {0, y, z};
    ray.Dir = dir;
    if (!systemTrace.Trace(sys, ray)) return false;
    // The exit position and direction continue through the image-plane system, which uses its own
    // entrance pupil position. imageY and imageZ are written only when both stages succeed.
    cont.PupilPos = imagePlane.EntrancePupilPos;
    cont.Pos = ray.Pos;
    cont.Dir = ray.Dir;
    if (!imageTrace.Trace(imagePlane, cont)) return false;
    imageY = cont.Pos.y;
    imageZ = cont.Pos.z;
    return true;
}

}  // namespace

void TraceMeritBlock(TOptSystem& sys, TOptSystem& imagePlane, const TPreparedTrace& systemTrace,
                     const TPreparedTrace& imageTrace, const TMeritRayGrid& grid, int field, int line, TD3Ray& ray,
                     TD3Ray& cont, TMeritRayTrace& out) {
    const Vec3 dir = MeridionalFieldDirection(grid.FieldAngles[field]);
    for (int r = 0; r < grid.RayCount(); ++r) {
        // Centre rays are left as the unchecked pass in TraceMeritRays wrote them. That pass must
        // therefore run before this one.
        if (r == grid.CentreRay) continue;
        const int k = grid.Index(field, line, r);
        // An empty Traced mask means every ray is traced. A false entry counts as not passed
        // without any trace.
        if (!grid.Traced.empty() && !grid.Traced[k]) {
            out.Passed[k] = 0;
            continue;
        }
        out.Passed[k] = TraceToImage(sys, imagePlane, systemTrace, imageTrace, dir, grid.PupilY[r], grid.PupilZ[r], ray,
                                     cont, out.Y[k], out.Z[k]);
    }
}

void TraceMeritRays(TOptSystem& sys, TOptSystem& imagePlane, const TMeritRayGrid& grid, TMeritRayTrace& out) {
    out.Resize(grid);
    auto ray = std::make_unique<TD3Ray>();
    auto cont = std::make_unique<TD3Ray>();
    // The centre rays, the chief ray of line 0 the reference of its field, go without the
    // aperture check, as the spot diagram's centre rays.
    struct CheckOff {
        uint8_t& flag;
        uint8_t saved;
        ~CheckOff() { flag = saved; }
    } checkOff{sys.RayRangeCheck, sys.RayRangeCheck};
    sys.RayRangeCheck = 0;
    for (int line = 0; line < grid.LineCount; ++line) {
        if (line > 0 && grid.CentreRay < 0) break;
        const TPreparedTrace systemTrace(sys, line), imageTrace(imagePlane, line);
        for (int f = 0; f < grid.FieldCount(); ++f) {
            // A failed centre ray leaves y and z at 0.
            Real y = 0, z = 0;
            const bool passed = TraceToImage(sys, imagePlane, systemTrace, imageTrace,
                                             MeridionalFieldDirection(grid.FieldAngles[f]), 0, 0, *ray, *cont, y, z);
            if (line == 0) {
                out.ChiefPassed[f] = passed;
                out.ChiefY[f] = y;
                out.ChiefZ[f] = z;
            }
            if (grid.CentreRay >= 0) {
                const int k = grid.Index(f, line, grid.CentreRay);
                out.Passed[k] = passed;
                out.Y[k] = y;
                out.Z[k] = z;
            }
        }
    }
    // Restored here so the block pass below runs with the aperture check on.
    sys.RayRangeCheck = checkOff.saved;
    for (int line = 0; line < grid.LineCount; ++line) {
        // Prepared traces are built once per line and shared by all fields.
        const TPreparedTrace systemTrace(sys, line), imageTrace(imagePlane, line);
        for (int f = 0; f < grid.FieldCount(); ++f)
            TraceMeritBlock(sys, imagePlane, systemTrace, imageTrace, grid, f, line, *ray, *cont, out);
    }
}

}  // namespace velm
