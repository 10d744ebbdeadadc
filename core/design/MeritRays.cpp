#include "design/MeritRays.h"

#include <memory>
#include <vector>

#include "analysis/ImagePlane.h"
#include "analysis/ImageRays.h"
#include "analysis/SpotDiagram.h"
#include "platform/Parallel.h"

namespace velm {

void SetPupilGrid(TMeritRayGrid& grid, int side, Real diameter) {
    grid.PupilY.clear();
    grid.PupilZ.clear();
    grid.CentreRay = -1;
    for (int j = 1; j <= side * side; ++j) {
        Real py, pz;
        SpotGridPoint(side, diameter, j, py, pz);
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
    Y.assign(n, 0);
    Z.assign(n, 0);
    Passed.assign(n, 0);
}

void TraceMeritRays(const TOptSystem& sys, const TOptSystem& imagePlane, const TMeritRayGrid& grid,
                    TMeritRayTrace& out) {
    out.Resize(grid);
    const TraceOptions options = SystemTraceOptions(sys);
    std::vector<std::unique_ptr<TImageRayTracer>> tracers;
    for (int line = 0; line < grid.LineCount; ++line)
        tracers.push_back(std::make_unique<TImageRayTracer>(sys, imagePlane, line, options));
    // One block per field and line, each writing only its own entries.
    ParallelFor(grid.FieldCount() * grid.LineCount, [&](int block) {
        const int f = block / grid.LineCount, line = block % grid.LineCount;
        const Vec3 dir = MeridionalFieldDirection(grid.FieldAngles[f]);
        std::vector<TImageRay> rays;
        std::vector<int> index;  // grid index of each ray; -1 for a chief ray outside the grid
        auto add = [&](Real y, Real z, bool reference, int k) {
            TImageRay r;
            r.Start = {0, y, z};
            r.Dir = dir;
            r.Reference = reference;
            rays.push_back(r);
            index.push_back(k);
        };
        // The chief ray of line 0, the reference of its field, goes without the aperture
        // check, as the spot diagram's centre rays; so do the other lines' centre rays.
        if (grid.CentreRay < 0 && line == 0) add(0, 0, true, -1);
        for (int r = 0; r < grid.RayCount(); ++r) {
            const int k = grid.Index(f, line, r);
            if (r == grid.CentreRay)
                add(0, 0, true, k);
            else if (grid.Traced.empty() || grid.Traced[k])
                add(grid.PupilY[r], grid.PupilZ[r], false, k);
        }
        tracers[line]->Trace(rays.data(), static_cast<int>(rays.size()));
        for (size_t i = 0; i < rays.size(); ++i) {
            const TImageRay& r = rays[i];
            const bool passed = r.PassedSystem && r.PassedImage;
            const int k = index[i];
            if (r.Reference && line == 0) {
                out.ChiefPassed[f] = passed;
                out.ChiefY[f] = passed ? r.ImageY : 0;
                out.ChiefZ[f] = passed ? r.ImageZ : 0;
            }
            if (k < 0) continue;
            out.Passed[k] = passed;
            if (passed) {
                out.Y[k] = r.ImageY;
                out.Z[k] = r.ImageZ;
            }
        }
    });
}

}  // namespace velm
