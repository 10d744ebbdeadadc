#pragma once
#include <string>
#include <vector>

#include "model/OptSystem.h"
#include "trace/RayTrace.h"

namespace velm {

// States of the rays of a batch.
constexpr double BatchPending = 0;    // to be traced
constexpr double BatchPassed = 1;     // passed every surface
constexpr double BatchFailed = 2;     // failed at a surface (as the extended trace fails it)
constexpr double BatchUndecided = 3;  // met a decision too close to call in double precision

// The rays of a batch as separate arrays (one lane per ray): the start point and direction
// in, the point on the last surface (in its frame) and the direction after it out, and the
// state of each ray. A failed ray keeps the point and direction it had when it failed.
struct TRayBatch {
    std::vector<double> px, py, pz, dx, dy, dz, state;
    void Resize(int n);
    int Size() const { return static_cast<int>(state.size()); }
};

// Many rays of one line at once through a system of plain surfaces (on-axis spheres and
// conics met in closed form, round apertures: the domain of TPreparedTrace), in double
// precision with the processor's vector instructions, chosen when the program starts
// (AVX-512, AVX2, SSE4, or plain code). The steps and their order are those of the
// extended trace. Where a ray comes within a small margin of a decision that ends or
// turns it (the rim or the obscuration of an aperture, a grazing miss of a surface,
// total reflection, incidence at 90 degrees, a start or a point far out) double precision
// might decide otherwise than the extended trace: such a ray is left undecided, and the
// caller traces it in extended precision. Nothing raises a floating-point fault: the
// faults of a degenerate ray are raised by its extended trace.
class TPreparedTrace;

class TBatchTrace {
public:
    TBatchTrace(const TOptSystem& sys, int line, const TraceOptions& options);
    // The same from the constants of the prepared trace of the system and line.
    TBatchTrace(const TOptSystem& sys, const TPreparedTrace& prepared, const TraceOptions& options);

    // False when the system is outside the batch's domain or a constant does not fit a
    // double comfortably; the rays must then be traced in extended precision.
    bool Usable() const { return usable_; }

    // Traces the pending rays of [first, first + count) in place.
    void Trace(TRayBatch& rays, int first, int count) const;

    // Per-surface constants in double precision.
    struct Surface {
        double gap;         // distance from the previous vertex (surface 1: the launch plane)
        double c, cc;       // curvature, (K - 1) c for a conic (else 0)
        double ckk;         // c K (c for a sphere)
        double rimSq;       // (Diameter / 2)^2
        double holeSq;      // (CentralObscuration / 2)^2, or -1 without an obscuration in use
        double absMu, muSq;  // index ratio before / after the surface, for the line
        double muSign;      // -1 at a mirror, else 1
    };

private:
    std::vector<Surface> surfaces_;
    bool usable_ = false;
    bool fishEye_ = false;
    bool rangeCheck_ = false;
};

// True when the grids are to be traced in extended precision only: VELM_PRECISION is
// "extended", or the override says so.
bool ExtendedPrecisionOnly();
// Override for tests and benchmarks: 1 extended only, 0 the batch where it applies, -1
// back to VELM_PRECISION.
void SetExtendedPrecisionOnly(int mode);

// Name of the instruction set the batch runs with on this processor ("AVX3", "AVX2", ...).
const char* BatchInstructionSet();
// The instruction sets the batch is compiled for that this processor runs, best first.
std::vector<std::string> BatchInstructionSets();
// Makes the batch run with the named one of those (tests); an empty name goes back to the best.
void UseBatchInstructionSet(const std::string& name);

}  // namespace velm
