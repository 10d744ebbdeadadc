#include "trace/RayTrace.h"

#include <cmath>
#include <memory>

#include "model/MathHelpers.h"
#include "model/SurfaceGeometry.h"
#include "trace/DifferentialTrace.h"
#include "trace/Surfaces.h"
#include "trace/surfaces/SurfaceKinds.h"

namespace velm {

namespace {

// Moves Foot along the ray to the foot of the perpendicular from the (new) origin.
inline void Refoot(TD3Ray& ray) {
    const Real t = -Dot(ray.Foot, ray.Dir);
    ray.PathLen += t;
    ray.Foot.x += t * ray.Dir.x;
    ray.Foot.y += t * ray.Dir.y;
    ray.Foot.z += t * ray.Dir.z;
}

inline void RecordHit(TD3Ray& ray, int k) {
    ray.HitHeight[k] = ray.Hit.y;
    ray.HitX[k] = ray.Hit.x;
    ray.HitY[k] = ray.Hit.y;
    ray.HitZ[k] = ray.Hit.z;
    if (k > ray.touchedSurfaces) ray.touchedSurfaces = k;
}

inline bool Fail(TD3Ray& ray) {
    ray.Pos.y = FailedRayMark;
    return false;
}

// Refraction by the vector form of Snell's law; a negative index ratio (a mirror)
// turns the same formula into the reflection. False for total reflection.
inline bool Refract(const TOptSystem& sys, TD3Ray& ray, int k, Real mu) {
    ray.Mu = mu;
    ray.AbsMu = std::fabs(ray.Mu);
    ray.CosIn = Dot(ray.Dir, ray.Normal);
    ray.SinSqIn = 1 - ray.CosIn * ray.CosIn;
    ray.SinSqOut = ray.Mu * ray.Mu * ray.SinSqIn;
    ray.CosSqOut = 1 - ray.SinSqOut;
    if (ray.CosSqOut < 0) return false;
    if (sys.SinMax == 1) {
        Real& m = ray.MaxSinSq[k];
        if (ray.SinSqIn > m) m = ray.SinSqIn;
        if (ray.SinSqOut > m) m = ray.SinSqOut;
    }
    Real cosOut = std::sqrt(ray.CosSqOut);
    if (ray.CosIn < 0) cosOut = -cosOut;
    if (ray.Mu < 0) cosOut = -cosOut;
    ray.CosOut = cosOut;
    ray.Gamma = cosOut - ray.CosIn * ray.AbsMu;
    ray.PrevDir = ray.Dir;
    ray.Dir.x = ray.AbsMu * ray.Dir.x + ray.Gamma * ray.Normal.x;
    ray.Dir.y = ray.AbsMu * ray.Dir.y + ray.Gamma * ray.Normal.y;
    ray.Dir.z = ray.AbsMu * ray.Dir.z + ray.Gamma * ray.Normal.z;
    return true;
}

}  // namespace

namespace {

// The trace itself. `writable`, when given, is sys again: the curved-edge Fresnel
// surfaces then keep the facet offset of the ray in the system, as a single trace leaves it.
bool TraceThrough(const TOptSystem& sys, TD3Ray& ray, int w, const TraceOptions& options, TOptSystem* writable) {
    ray.AsymCount = 0;
    ray.OpticalPath = 0;
    const bool diff = ray.DiffTrace == 1;
    const int count = sys.GetSurfaceCount();
    if (count < 1) return true;
    // A start point beyond any lens (an unbounded limit scan) gives no ray.
    if (surfaces::RanAway(ray.Pos.x, ray.Pos.y, ray.Pos.z)) return Fail(ray);
    // Surfaces and media are contiguous arrays: index them directly (the range check
    // of the accessors once, for the last surface traced).
    const int traced = count < MaxSurfaces ? count : MaxSurfaces;
    const TOpticalSurface* const surfaces = &sys.Surface(1) - 1;
    const TOpticalMedium* const media = &sys.Medium(0);
    const bool rangeCheck = options.RangeCheck;
    Matrix3 decenter;  // of the current surface, when it is decentered
    for (int k = 1; k <= traced; ++k) {
        const TOpticalSurface& s = surfaces[k];
        ray.FresnelHit = 0;
        if (diff) DiffBeginSurface(ray, s);

        // Transfer to the foot of the perpendicular from the next vertex.
        if (k == 1)
            ray.Gap = sys.ApertureInput == 1 ? 0 : -sys.EntrancePupilPos;
        else
            ray.Gap = media[k - 1].Thickness;
        ray.RelX = ray.Pos.x - ray.Gap;
        ray.FootDist = -(ray.RelX * ray.Dir.x + ray.Pos.y * ray.Dir.y + ray.Pos.z * ray.Dir.z);
        ray.Foot = {ray.RelX + ray.FootDist * ray.Dir.x, ray.Pos.y + ray.FootDist * ray.Dir.y,
                    ray.Pos.z + ray.FootDist * ray.Dir.z};
        ray.PathLen = ray.FootDist;

        // Shift and rotation of the optical axis: kept for every following surface.
        if (s.AxisShiftOn == 1 || s.AxisRotationOn == 1) {
            if (s.AxisShiftOn == 1) ray.Foot -= s.AxisShift;
            if (s.AxisRotationOn == 1) {
                const Vec3 before = ray.Dir;
                ray.Foot = s.RotationMatrix * ray.Foot;
                ray.Dir = s.RotationMatrix * ray.Dir;
                if (diff) DiffFrameChange(ray, s.RotationMatrix, false, before);
            }
            Refoot(ray);
        }

        // Decentering of this surface alone: undone after the refraction.
        const bool decentered = s.DecenterOn == 1;
        if (decentered) {
            ray.Foot -= s.DecenterShift;
            decenter = MatrixFromDirection(s.DecenterDirection);
            const Vec3 before = ray.Dir;
            ray.Foot = decenter * ray.Foot;
            ray.Dir = decenter * ray.Dir;
            if (diff) DiffFrameChange(ray, decenter, false, before);
            Refoot(ray);
        }

        const bool met = Intersect(sys, s, ray, w);
        const bool facetOffset = s.FresnelKind == 2 && ray.FresnelHit == 1;
        if (writable && facetOffset) writable->Surface(k).FresnelOffset = ray.FresnelOffset;
        if (!met) return Fail(ray);
        ray.OpticalPath += std::fabs(media[k - 1].Index[w]) * ray.PathLen;
        // A ray all but parallel to a flat surface meets it far beyond any lens.
        if (surfaces::RanAway(ray.Hit.x, ray.Hit.y, ray.Hit.z)) return Fail(ray);
        const Real inv = 1 / std::sqrt(Dot(ray.Normal, ray.Normal));
        ray.Normal.x *= inv;
        ray.Normal.y *= inv;
        ray.Normal.z *= inv;
        RecordHit(ray, k);

        if (rangeCheck && !ApertureTest(s, ray, options.Obscuration)) return Fail(ray);
        ray.Pos = ray.Hit;
        if (!Refract(sys, ray, k, media[k - 1].Index[w] / media[k].Index[w])) return Fail(ray);  // total reflection

        ray.DirL[k + 1] = ray.Dir.x;
        ray.DirM[k + 1] = ray.Dir.y;
        ray.DirN[k + 1] = ray.Dir.z;
        if (diff) DiffSurfaceStep(sys, ray, k);

        // A curved-edge facet was met in a frame moved by its offset: move the point back.
        if (facetOffset) {
            ray.Pos.x += ray.FresnelOffset;
            ray.Hit.x = ray.Pos.x;
            RecordHit(ray, k);
        }

        if (decentered) {
            ray.Pos = decenter.TransposeTimes(ray.Pos);
            ray.Pos += s.DecenterShift;
            const Vec3 before = ray.Dir;
            ray.Dir = decenter.TransposeTimes(ray.Dir);
            if (diff) DiffFrameChange(ray, decenter, true, before);
            ray.HitX[k] = ray.Pos.x;
            ray.HitY[k] = ray.Pos.y;
            ray.HitZ[k] = ray.Pos.z;
        }
        if (diff) DiffFinishStep(sys, ray);
    }
    if (count > traced) sys.Surface(count);  // beyond the model's surfaces: a range error
    return true;
}

}  // namespace

TraceOptions SystemTraceOptions(const TOptSystem& sys) {
    return {sys.RayRangeCheck == 1, sys.CentralObscurationOn == 1};
}

bool TraceRay(TOptSystem& sys, TD3Ray& ray, int w) { return TraceThrough(sys, ray, w, SystemTraceOptions(sys), &sys); }

bool TraceRay(const TOptSystem& sys, TD3Ray& ray, int w, const TraceOptions& options) {
    return TraceThrough(sys, ray, w, options, nullptr);
}

namespace {

// The searches trace with the system's options and write nothing into it, so that the
// chief rays of many field angles can be searched at once.
bool TraceReading(const TOptSystem& sys, TD3Ray& ray, int w) { return TraceRay(sys, ray, w, SystemTraceOptions(sys)); }

// Span of the limit scans: four times the clear diameter of surface 1, or of the
// aperture height (width for the sagittal rim rays) for a non-round aperture.
Real ScanSpan(const TOptSystem& sys, bool sagittalWidth) {
    const TOpticalSurface& s = sys.Surface(1);
    if (s.ApertureShape == ShapeRect || s.ApertureShape == ShapeOval || s.ApertureShape == ShapeUpperOval)
        return 4 * (sagittalWidth ? s.ApertureWidth : s.ApertureHeight);
    return 4 * s.Diameter;
}

constexpr int ScanCandidates = 801;

Real Candidate(Real span, int i, bool fromAbove) {
    return fromAbove ? span / 2 - (i - 1) * span / 800 : -span / 2 + (i - 1) * span / 800;
}

// First candidate start (from above or below) whose ray passes; 0 when none does.
template <class SetUp>
Real Scan(TOptSystem& sys, bool fromAbove, SetUp setUp) {
    TD3Ray ray;
    ray.Reset();
    ray.PupilPos = sys.EntrancePupilPos;
    const Real span = ScanSpan(sys, false);
    for (int i = 1; i <= ScanCandidates; ++i) {
        const Real c = Candidate(span, i, fromAbove);
        setUp(ray, c);
        if (TraceReading(sys, ray, 0)) return c;
    }
    return 0;
}

Real ParallelLimit(TOptSystem& sys, const TD3Ray& given, bool fromAbove) {
    const Real L = given.Dir.x, M = given.Dir.y;
    return Scan(sys, fromAbove, [&](TD3Ray& ray, Real c) {
        ray.SetParallel(c);
        ray.Dir = {L, M, 0};
    });
}

void ChiefDirection(Real angleDeg, Vec3& dir) {
    const Real t = Tan(DegToRad(angleDeg));
    const Real L = 1 / std::sqrt(t * t + 1);
    dir = {L, -t * L, 0};
}

void SagittalRimRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg, bool fromAbove) {
    Vec3 dir;
    ChiefDirection(angleDeg, dir);
    Real hc = 0;
    if (sys.StopSurface != 1) {
        ray.Pos = {0, 0, 0};
        ray.Dir = dir;
        hc = FindChiefHeight(sys, ray, sys.StopSurface, 0);
    }
    const Real span = ScanSpan(sys, true);
    for (int i = 1; i <= ScanCandidates; ++i) {
        const Real c = Candidate(span, i, fromAbove);
        ray.Pos = {0, hc, c};
        ray.Dir = dir;
        if (TraceReading(sys, ray, 0)) {
            ray.Pos = {0, hc, c};
            ray.Dir = dir;
            return;
        }
    }
}

}  // namespace

Real UpperParallelLimit(TOptSystem& sys, const TD3Ray& ray) { return ParallelLimit(sys, ray, true); }
Real LowerParallelLimit(TOptSystem& sys, const TD3Ray& ray) { return ParallelLimit(sys, ray, false); }

Real UpperMeridionalLimit(TOptSystem& sys, Real oz, Real oy, Real ox) {
    return Scan(sys, true, [&](TD3Ray& ray, Real c) { ray.SetMeridionalFromPoint(oz, oy, ox, c); });
}
Real LowerMeridionalLimit(TOptSystem& sys, Real oz, Real oy, Real ox) {
    return Scan(sys, false, [&](TD3Ray& ray, Real c) { ray.SetMeridionalFromPoint(oz, oy, ox, c); });
}
Real UpperSagittalLimit(TOptSystem& sys, Real oz, Real oy, Real ox) {
    return Scan(sys, true, [&](TD3Ray& ray, Real c) { ray.SetSagittalFromPoint(oz, oy, ox, c); });
}
Real LowerSagittalLimit(TOptSystem& sys, Real oz, Real oy, Real ox) {
    return Scan(sys, false, [&](TD3Ray& ray, Real c) { ray.SetSagittalFromPoint(oz, oy, ox, c); });
}

namespace {

// Start heights of the parallel rays of one direction that pass, found by bisection over
// the candidates of the limit scans instead of walking them one by one. From a passing
// candidate (start height 0 first, then ever finer spreads over the span) each limit is
// the boundary between failing and passing candidates toward the scan's start: the very
// candidate the linear scan stops at whenever the passing starts form one interval, as
// they do for rays of one direction through any ordinary system. Some twenty traces
// instead of up to 801 per limit.
class ParallelLimitSearch {
public:
    // `ray` is the record to trace with.
    ParallelLimitSearch(TOptSystem& sys, const TD3Ray& given, TD3Ray& ray)
        : sys_(sys), L_(given.Dir.x), M_(given.Dir.y), span_(ScanSpan(sys, false)), ray_(ray) {
        ray_.Reset();
        ray_.PupilPos = sys.EntrancePupilPos;
    }

    // hi and lo as UpperParallelLimit and LowerParallelLimit would give them.
    void Limits(Real& hi, Real& lo) {
        const int p = PassingCandidate();
        if (p == 0) {  // nothing passes: both scans give 0
            hi = lo = 0;
            return;
        }
        hi = Boundary(p, true);
        // The same start counted from below; its value may differ in the last bit, so it
        // is traced again unless it is the centre, which both scans reach exactly.
        const int q = ScanCandidates + 1 - p;
        lo = q == Middle || Passes(q, false) ? Boundary(q, false) : LowerParallelLimit(sys_, ray_);
    }

private:
    static constexpr int Middle = (ScanCandidates + 1) / 2;  // start height 0

    bool Passes(int i, bool fromAbove) {
        ray_.SetParallel(Candidate(span_, i, fromAbove));
        ray_.Dir = {L_, M_, 0};
        return TraceReading(sys_, ray_, 0);
    }

    // A candidate (counted from above) whose ray passes, or 0 when none does: the centre,
    // then spreads of halving steps, then whatever is left in scan order.
    int PassingCandidate() {
        bool tried[ScanCandidates + 1] = {};
        for (int step = ScanCandidates - 1; step >= 2; step /= 2) {
            for (int i = 1 + step / 2; i <= ScanCandidates; i += step) {
                if (tried[i]) continue;
                tried[i] = true;
                if (Passes(i, true)) return i;
            }
        }
        for (int i = 1; i <= ScanCandidates; ++i)
            if (!tried[i] && Passes(i, true)) return i;
        return 0;
    }

    // The first passing candidate in scan order, by bisection between the scan's start
    // (taken as failing) and the passing candidate p.
    Real Boundary(int p, bool fromAbove) {
        int failing = 0, passing = p;
        while (passing - failing > 1) {
            const int mid = (failing + passing) / 2;
            if (Passes(mid, fromAbove))
                passing = mid;
            else
                failing = mid;
        }
        return Candidate(span_, passing, fromAbove);
    }

    TOptSystem& sys_;
    const Real L_, M_, span_;
    TD3Ray& ray_;
};

// Bisection between hi and lo for the start height whose HitHeight at surface k is
// target, tracing with the record `trial`. `met` tells whether it ended within the
// tolerance.
Real BisectChiefHeight(TOptSystem& sys, const TD3Ray& ray, int k, Real target, Real hi, Real lo, TD3Ray& trial,
                       bool& met) {
    Real mid = 0;
    met = false;
    for (int iteration = 1;; ++iteration) {
        mid = hi - std::fabs(hi - lo) / 2;
        trial.Reset();
        trial.PupilPos = sys.EntrancePupilPos;
        trial.Pos = {ray.Pos.x, mid, ray.Pos.z};
        trial.Dir = ray.Dir;
        TraceReading(sys, trial, 0);  // a failed trial still steers by the height it reached
        const Real h = trial.GetHitHeight(k);
        const Real hiBefore = hi, loBefore = lo;
        if (target < h) hi = mid;
        if (target > h) lo = mid;
        met = std::fabs(target - h) <= 0.01L || target == h;
        if (met || iteration > 2000) break;
        // Once the interval cannot shrink any more (it has collapsed to neighbouring
        // numbers, or the height is not a number) every further step would trace the same
        // trial ray again and end with the same mid: stop now.
        if (hi == hiBefore && lo == loBefore) break;
    }
    return mid;
}

}  // namespace

Real FindChiefHeight(TOptSystem& sys, TD3Ray& ray, int k, Real target) {
    auto work = std::make_unique<TD3Ray>();
    Real hi, lo;
    ParallelLimitSearch(sys, ray, *work).Limits(hi, lo);
    bool met;
    const Real mid = BisectChiefHeight(sys, ray, k, target, hi, lo, *work, met);
    if (met) return mid;
    // Not found from the bracket of the search: start again from the limits of the full
    // scans, in case the passing starts were not one interval.
    const Real scanHi = UpperParallelLimit(sys, ray), scanLo = LowerParallelLimit(sys, ray);
    if (scanHi == hi && scanLo == lo) return mid;
    return BisectChiefHeight(sys, ray, k, target, scanHi, scanLo, *work, met);
}

void SetChiefRay(TOptSystem& sys, TD3Ray& ray, Real angleDeg) {
    ray.Pos = {0, 0, 0};
    ChiefDirection(angleDeg, ray.Dir);
    if (sys.StopSurface != 1) {
        const Real h = FindChiefHeight(sys, ray, sys.StopSurface, 0);
        ray.Pos = {0, h, 0};
    }
}

void SetSagittalRimRayFromBelow(TOptSystem& sys, TD3Ray& ray, Real angleDeg) {
    SagittalRimRay(sys, ray, angleDeg, false);
}
void SetSagittalRimRayFromAbove(TOptSystem& sys, TD3Ray& ray, Real angleDeg) {
    SagittalRimRay(sys, ray, angleDeg, true);
}

}  // namespace velm
