#pragma once
#include "model/OptSystem.h"
#include "trace/D3Ray.h"
#include "trace/RayTrace.h"

namespace velm {

// A surface the prepared trace (and the batch trace) takes: on the axis, met in closed
// form (sphere or conic), with a round aperture.
bool PlainSurface(const TOpticalSurface& s);

// A trace of many rays with one line through a system that does not change meanwhile
// (the grids of the spot diagram). The per-surface constants (index ratios, squared
// aperture radii, conic terms) are worked out once, and a ray runs through the surfaces
// in local variables instead of the record. Only the final Pos and Dir of the record are
// written, with the same operations in the same order as TraceRay, so the numbers are
// the same to the last bit; a failed ray gets FailedRayMark in Pos.y and keeps the Pos
// and Dir that TraceRay would leave. A system with any surface beyond the closed-form
// sphere or conic with a round aperture on the axis is traced by TraceRay itself.
class TPreparedTrace {
public:
    TPreparedTrace(const TOptSystem& sys, int line);

    // Traces ray (its Pos and Dir set, DiffTrace off) through sys, the system it was
    // prepared for; the aperture test as sys.RayRangeCheck says at the time of the call.
    bool Trace(TOptSystem& sys, TD3Ray& ray) const;
    // The same with the trace's own options; writes nothing but the record (see TraceRay).
    bool Trace(const TOptSystem& sys, TD3Ray& ray, const TraceOptions& options) const;

    // True when rays take the fast path; otherwise Trace resets the record and calls
    // TraceRay.
    bool Fast() const { return fast_; }

    // The constants of the fast path, surface 1..SurfaceCount (when Fast).
    struct SurfaceConstants {
        Real gap;          // distance from the previous vertex (surface 1: the launch plane)
        Real c, cc;        // curvature, (K - 1) c for a conic (else 0)
        Real ckk, minusC;  // c K (c for a sphere) and -c: the normal's factors
        Real rimSq;        // (Diameter / 2)^2
        Real holeSq;       // (CentralObscuration / 2)^2, when there is an obscuration
        Real mu, absMu, muSq;  // index ratio before / after the surface, for the line
        bool obscured;     // CentralObscuration > 0
    };
    const SurfaceConstants& Constants(int k) const { return s_[k]; }
    int SurfaceCount() const { return count_; }

private:
    int line_;
    int count_ = 0;
    bool fast_ = false;
    SurfaceConstants s_[MaxSurfaces + 1];
};

}  // namespace velm
