#include "analysis/ImageRays.h"

#include <cmath>
#include <vector>

#include "trace/D3Ray.h"

namespace velm {

namespace {

// Starts beyond this are left to the extended trace (and would not convert to a double).
constexpr Real BatchStartLimit = 1e30L;

bool BatchTakes(const TImageRay& r) {
    return !r.Reference && std::fabs(r.Start.x) < BatchStartLimit && std::fabs(r.Start.y) < BatchStartLimit &&
           std::fabs(r.Start.z) < BatchStartLimit;
}

}  // namespace

TImageRayTracer::TImageRayTracer(const TOptSystem& sys, const TOptSystem& image, int line, const TraceOptions& options)
    : sys_(sys),
      image_(image),
      options_(options),
      referenceOptions_(options),
      imageOptions_(SystemTraceOptions(image)),
      system_(sys, line),
      onImage_(image, line),
      systemBatch_(sys, system_, options),
      imageBatch_(image, onImage_, imageOptions_),
      useBatch_(!ExtendedPrecisionOnly() && systemBatch_.Usable() && imageBatch_.Usable()) {
    referenceOptions_.RangeCheck = false;
}

void TImageRayTracer::TraceExtended(TImageRay& r, TD3Ray& record) const {
    record.PupilPos = sys_.EntrancePupilPos;
    record.Pos = r.Start;
    record.Dir = r.Dir;
    r.PassedSystem = system_.Trace(sys_, record, r.Reference ? referenceOptions_ : options_);
    r.ExitPos = record.Pos;
    r.ExitDir = record.Dir;
    r.PassedImage = false;
    if (!r.PassedSystem) return;
    // On to the image plane: the record starts again where the ray left the system.
    record.PupilPos = image_.EntrancePupilPos;
    r.PassedImage = onImage_.Trace(image_, record, imageOptions_);
    if (r.PassedImage) {
        r.ImageY = record.Pos.y;
        r.ImageZ = record.Pos.z;
    }
}

void TImageRayTracer::Trace(TImageRay* rays, int count) const {
    std::unique_ptr<TD3Ray> record;  // made when a ray needs the extended trace
    auto extended = [&](TImageRay& r) {
        if (!record) record = std::make_unique<TD3Ray>();
        TraceExtended(r, *record);
    };
    if (!useBatch_) {
        for (int i = 0; i < count; ++i) extended(rays[i]);
        return;
    }
    TRayBatch b;
    b.Resize(count);
    for (int i = 0; i < count; ++i) {
        const TImageRay& r = rays[i];
        const bool takes = BatchTakes(r);
        b.state[i] = takes ? BatchPending : BatchUndecided;
        b.px[i] = takes ? static_cast<double>(r.Start.x) : 0;
        b.py[i] = takes ? static_cast<double>(r.Start.y) : 0;
        b.pz[i] = takes ? static_cast<double>(r.Start.z) : 0;
        b.dx[i] = static_cast<double>(r.Dir.x);
        b.dy[i] = static_cast<double>(r.Dir.y);
        b.dz[i] = static_cast<double>(r.Dir.z);
    }
    systemBatch_.Trace(b, 0, count);
    // What the rays left the system with; those that passed go on to the image plane.
    for (int i = 0; i < count; ++i) {
        TImageRay& r = rays[i];
        if (b.state[i] == BatchUndecided) continue;
        r.PassedSystem = b.state[i] == BatchPassed;
        r.PassedImage = false;
        r.ExitPos = {b.px[i], r.PassedSystem ? Real(b.py[i]) : FailedRayMark, b.pz[i]};
        r.ExitDir = {b.dx[i], b.dy[i], b.dz[i]};
        b.state[i] = r.PassedSystem ? BatchPending : BatchFailed;
    }
    imageBatch_.Trace(b, 0, count);
    for (int i = 0; i < count; ++i) {
        TImageRay& r = rays[i];
        if (b.state[i] == BatchUndecided) {
            extended(r);
        } else if (r.PassedSystem && b.state[i] == BatchPassed) {
            r.PassedImage = true;
            r.ImageY = b.py[i];
            r.ImageZ = b.pz[i];
        }
    }
}

}  // namespace velm
