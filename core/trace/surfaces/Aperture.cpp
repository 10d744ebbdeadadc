/*
 * Tests whether a ray's hit point lies inside a surface's clear aperture. The first two overloads
 * only look up the surface and the system's obscuration switch; the third does the geometry for
 * round, rectangular, oval and upper-oval shapes.
 */
#include <cmath>

#include "trace/Surfaces.h"

namespace velm {

bool ApertureTest(const TOptSystem& sys, const TD3Ray& ray, int k) { return ApertureTest(sys, sys.Surface(k), ray); }

bool ApertureTest(const TOptSystem& sys, const TOpticalSurface& s, const TD3Ray& ray) {
    return ApertureTest(s, ray, sys.CentralObscurationOn == 1);
}

bool ApertureTest(const TOpticalSurface& s, const TD3Ray& ray, bool obscuration) {
    const Real y = ray.Hit.y, z = ray.Hit.z;
    // Round apertures are centred on the axis and ignore shift and tilt; hits exactly on the rim
    // pass, and the central hole counts only when obscuration is enabled.
    if (s.ApertureShape == ShapeRound) {
        const Real r2 = y * y + z * z;
        const Real rim = s.Diameter / 2;
        if (r2 > rim * rim) return false;
        if (obscuration && s.CentralObscuration > 0) {
            const Real hole = s.CentralObscuration / 2;
            if (r2 < hole * hole) return false;
        }
        return true;
    }
    // Other shapes: the hit is shifted to the aperture centre and rotated by the tilt, u along the
    // height and v along the width.
    const Real dy = y - s.ApertureShiftY, dz = z - s.ApertureShiftZ;
    const Real u = dy * s.ApertureTiltCos + dz * s.ApertureTiltSin;
    const Real v = -dy * s.ApertureTiltSin + dz * s.ApertureTiltCos;
    const Real hh = s.ApertureHeight / 2, hw = s.ApertureWidth / 2;
    // A shape without extent lets nothing through.
    if (std::fabs(hh) < 1e-30L || std::fabs(hw) < 1e-30L) return false;
    switch (s.ApertureShape) {
        case ShapeRect:
            return std::fabs(u) <= hh && std::fabs(v) <= hw;
        case ShapeOval:
        case ShapeUpperOval: {
            const Real a = u / hh, b = v / hw;
            if (a * a + b * b > 1) return false;
            // The upper oval keeps only the half with u >= 0.
            return s.ApertureShape == ShapeOval || u >= 0;
        }
    }
    return true;  // unknown shape codes are not produced by the editors or files
}

}  // namespace velm
