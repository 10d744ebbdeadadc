#pragma once
#include "model/OptSystem.h"
#include "trace/D3Ray.h"

namespace velm {

// Traces `ray` through surfaces 1..N of `sys` with line index w. True if it passed
// every surface; a failed ray gets FailedRayMark in Pos.y. Arithmetic faults are not
// ray failures: they raise the platform's floating-point errors.
bool TraceRay(TOptSystem& sys, TD3Ray& ray, int w);

// The settings of one trace that a computation may choose apart from the system's own
// options: the aperture test (the system's RayRangeCheck) and the central obscurations
// (on only for the spot diagram's rays).
struct TraceOptions {
    bool RangeCheck = true;
    bool Obscuration = false;
};
TraceOptions SystemTraceOptions(const TOptSystem& sys);

// The same trace with the options given. It reads sys and writes only the record, so any
// number of threads may trace through one system at once; the facet offset of a
// curved-edge Fresnel surface stays in the record.
bool TraceRay(const TOptSystem& sys, TD3Ray& ray, int w, const TraceOptions& options);

// Chief ray of an object at infinity for a field angle in degrees.
void SetChiefRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg);
// Bisection for the start height whose HitHeight at surface k equals target.
Real FindChiefHeight(TOptSystem& sys, TD3Ray& ray, int k, Real target);

// Limit scans: the highest / lowest start that still passes (0 when none does).
Real UpperParallelLimit(TOptSystem& sys, const TD3Ray& ray);
Real LowerParallelLimit(TOptSystem& sys, const TD3Ray& ray);
Real UpperMeridionalLimit(TOptSystem& sys, Real oz, Real oy, Real ox);
Real LowerMeridionalLimit(TOptSystem& sys, Real oz, Real oy, Real ox);
Real UpperSagittalLimit(TOptSystem& sys, Real oz, Real oy, Real ox);
Real LowerSagittalLimit(TOptSystem& sys, Real oz, Real oy, Real ox);
void SetSagittalRimRayFromBelow(TOptSystem& sys, TD3Ray& ray, Real angleDeg);
void SetSagittalRimRayFromAbove(TOptSystem& sys, TD3Ray& ray, Real angleDeg);

}  // namespace velm
