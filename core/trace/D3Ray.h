#pragma once
#include <cstdint>

#include "model/Vec3.h"
#include "platform/Real.h"

namespace velm {

// Marks a failed ray (in Pos.y) or a missing value in a result table. Far beyond
// the double range, so it can never be a real coordinate.
constexpr Real FailedRayMark = 1.23456789E+4000L;
inline bool IsFailedMark(Real v) { return v == FailedRayMark; }

// One real (skew) ray: current point and direction, the quantities of the surface
// being processed, per-surface tables of where it met each surface, and the state
// of the differential trace along it. One record serves a whole computation: the
// caller resets it, sets it up and traces it, ray after ray.
class TD3Ray {
public:
    Vec3 Pos;      // start point, then the point on the last surface traced (its frame)
    Vec3 Hit;      // intersection with the surface being processed (local frame)
    Vec3 Dir;      // direction cosines (L, M, N)
    Vec3 Foot;     // foot of the perpendicular from the vertex onto the ray
    Vec3 Normal;   // surface normal at Hit (unit length before refraction)
    Vec3 PrevDir;  // direction before the last refraction
    Real RelX = 0, Gap = 0, PupilPos = 0, FootDist = 0, PathLen = 0;
    Real Gamma = 0, CosSqOut = 0, Mu = 0, AbsMu = 0, CosIn = 0, CosOut = 0, SinSqIn = 0, SinSqOut = 0;
    Real QuadA = 0, QuadB = 0, QuadC = 0;
    // Per-surface tables, indexed by surface 1..64.
    Real HitHeight[65] = {};
    Real HitX[65] = {}, HitY[65] = {}, HitZ[65] = {};
    // Direction after refraction at surface k, stored at k + 1 (slot 65 for surface 64).
    Real DirL[66] = {}, DirM[66] = {}, DirN[66] = {};
    Real MaxSinSq[65] = {};
    uint8_t DiffTrace = 0;

    // Differential trace (neighbouring rays) state.
    uint16_t AsymCount = 0;
    Real TanH = 0, TanW = 0, TanU = 0, SagH = 0, SagU = 0;
    Real SlopeY = 0, SlopeZ = 0, SecondYY = 0, SecondZZ = 0, SecondYZ = 0;
    Real CurvT = 0, CurvS = 0;
    Real DirMatrix[2][2] = {}, PosMatrix[2][2] = {};
    Real C11 = 0, C22 = 0, C12 = 0;  // curvature matrix of the surface in the normal frame
    Real Ray1Dir[2] = {}, Ray2Dir[2] = {}, Ray1Pos[2] = {}, Ray2Pos[2] = {};
    Real TanFocusX = 0, SagFocusX = 0;

    uint8_t FresnelHit = 0;
    uint8_t Iterating = 0;
    Real LastStep = 0;
    // Axial offset of the curved-edge Fresnel facet this ray met at the surface being
    // processed: the frame the base surface was intersected in.
    Real FresnelOffset = 0;

    // Optical path from the start point to the point on the last surface traced: the
    // sum over the surfaces of |n| times the distance travelled in the medium in front
    // of each (negative where the ray runs backwards to a virtual start). Started at 0
    // by every trace; the wavefront analysis adds the paths before and after.
    Real OpticalPath = 0;

    // Zeroes every field, the per-surface tables and the differential state included.
    void Reset();
    // Pos = (0, h, 0), Dir = (1, 0, 0).
    void SetParallel(Real h);
    // Pos = (0, h, 0), direction from the object point (ox from surface 1's vertex) to (PupilPos, h, 0), L >= 0.
    void SetMeridionalFromPoint(Real oz, Real oy, Real ox, Real h);
    // Pos = (0, 0, s), direction from the object point to (PupilPos, 0, s), L >= 0.
    void SetSagittalFromPoint(Real oz, Real oy, Real ox, Real s);
    // Unit-height pencils parallel to the ray: TanH = SagH = 1, TanW = TanU = SagU = 0.
    void ResetDifferential();

    bool Failed() const { return Pos.y == FailedRayMark; }
    bool Passed() const { return Pos.y != FailedRayMark; }

    // Range-checked element access, surface 1..64.
    Real GetHitHeight(int k) const;
    Real GetHitX(int k) const;
    Real GetHitY(int k) const;
    Real GetHitZ(int k) const;
    Real GetMaxSinSq(int k) const;

    // Highest surface slot written by TraceRay since the last Reset; Reset clears the
    // per-surface tables only up to it (and the direction slot after it), which keeps
    // a reset cheap when a record serves tens of thousands of rays.
    int touchedSurfaces = 0;
};

}  // namespace velm
