#pragma once
#include <memory>

#include "model/OptSystem.h"
#include "model/Vec3.h"
#include "trace/BatchTrace.h"
#include "trace/PreparedTrace.h"
#include "trace/RayTrace.h"

namespace velm {

class TD3Ray;

// One ray of a grid that goes through a system and on to its image surface (the spot
// diagram's rays, the optimisers' merit rays).
struct TImageRay {
    // In: the start on the launch plane and the direction; a reference ray (a grid's centre
    // ray) goes without the aperture test and always in extended precision.
    Vec3 Start, Dir;
    bool Reference = false;
    // Out: where the ray left the last surface (Pos.y = FailedRayMark when it failed in the
    // system, as the trace leaves a failed record) and its direction, and the image point.
    Vec3 ExitPos, ExitDir;
    bool PassedSystem = false, PassedImage = false;
    Real ImageY = 0, ImageZ = 0;
};

// The traces of one line through a system and on to its image plane (`image`, set up by
// SetupImageSurfaceSystem): in double precision with the batch where the system allows it
// and ExtendedPrecisionOnly is not set, every other ray (and every ray the batch leaves
// undecided) in extended precision. Reads the systems and writes nothing but the rays,
// so any number of threads may trace with one tracer.
class TImageRayTracer {
public:
    // `options` are those of the rays through the system; the image plane is traced with
    // its own options (no aperture test).
    TImageRayTracer(const TOptSystem& sys, const TOptSystem& image, int line, const TraceOptions& options);

    void Trace(TImageRay* rays, int count) const;
    bool Batched() const { return useBatch_; }

private:
    void TraceExtended(TImageRay& r, TD3Ray& record) const;

    const TOptSystem& sys_;
    const TOptSystem& image_;
    TraceOptions options_, referenceOptions_, imageOptions_;
    TPreparedTrace system_, onImage_;
    TBatchTrace systemBatch_, imageBatch_;
    bool useBatch_;
};

}  // namespace velm
