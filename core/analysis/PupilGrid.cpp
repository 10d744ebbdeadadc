#include "analysis/PupilGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/Errors.h"

namespace velm {

namespace {

// Cells along one axis: enough to cover [-1, 1]; a step that divides 2 exactly gives
// 2 / step cells.
int CellsAcross(Real step) { return std::max(1, static_cast<int>(std::ceil(2 / step - 1e-9L))); }

// Sub-cells per side for the cells the rim crosses: the area of each then has an error
// below half a per cent of one cell, far below the weight of the cell itself.
constexpr int EdgeSubsamples = 16;

}  // namespace

TPupilGrid MakePupilGrid(Real stepY, Real stepZ) {
    if (!(stepY > 0 && stepZ > 0 && stepY <= 2 && stepZ <= 2)) throw ERangeError();
    TPupilGrid g;
    g.StepY = stepY;
    g.StepZ = stepZ;
    g.SamplesY = CellsAcross(stepY);
    g.SamplesZ = CellsAcross(stepZ);
    const size_t count = static_cast<size_t>(g.Count());
    g.Coverage.assign(count, 0.0);
    g.PointY.assign(count, 0.0);
    g.PointZ.assign(count, 0.0);
    const double hy = static_cast<double>(stepY) / 2, hz = static_cast<double>(stepZ) / 2;
    for (int iy = 0; iy < g.SamplesY; ++iy) {
        const double cy = static_cast<double>(g.CentreY(iy));
        for (int iz = 0; iz < g.SamplesZ; ++iz) {
            const double cz = static_cast<double>(g.CentreZ(iz));
            const int k = g.Index(iy, iz);
            g.PointY[k] = cy;
            g.PointZ[k] = cz;
            const double nearY = std::max(0.0, std::fabs(cy) - hy), nearZ = std::max(0.0, std::fabs(cz) - hz);
            const double farY = std::fabs(cy) + hy, farZ = std::fabs(cz) + hz;
            if (nearY * nearY + nearZ * nearZ >= 1) continue;  // wholly outside
            if (farY * farY + farZ * farZ <= 1) {               // wholly inside
                g.Coverage[k] = 1;
                continue;
            }
            int inside = 0;
            double sumY = 0, sumZ = 0;
            for (int a = 0; a < EdgeSubsamples; ++a) {
                const double y = cy - hy + (a + 0.5) * (2 * hy / EdgeSubsamples);
                for (int b = 0; b < EdgeSubsamples; ++b) {
                    const double z = cz - hz + (b + 0.5) * (2 * hz / EdgeSubsamples);
                    if (y * y + z * z > 1) continue;
                    ++inside;
                    sumY += y;
                    sumZ += z;
                }
            }
            if (inside == 0) continue;
            g.Coverage[k] = static_cast<double>(inside) / (EdgeSubsamples * EdgeSubsamples);
            g.PointY[k] = sumY / inside;
            g.PointZ[k] = sumZ / inside;
        }
    }
    return g;
}

}  // namespace velm
