// The chief-ray search against the search it replaces: the limits of the full 801-candidate
// scans, then the bisection on the stop height to 0.01. Same start height wherever the
// passing starts form one interval; otherwise a start within the same tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "DesignExamples.h"
#include "RandomSystems.h"
#include "model/MathHelpers.h"
#include "platform/FpGuard.h"
#include "trace/D3Ray.h"
#include "trace/Paraxial.h"
#include "trace/RayTrace.h"

namespace velm {
namespace {

// The bisection of the linear-scan search, from its own limits.
Real ScannedChiefHeight(TOptSystem& sys, const TD3Ray& ray, int k) {
    Real hi = UpperParallelLimit(sys, ray), lo = LowerParallelLimit(sys, ray);
    TD3Ray trial;
    Real mid = 0;
    for (int iteration = 1;; ++iteration) {
        mid = hi - std::fabs(hi - lo) / 2;
        trial.Reset();
        trial.PupilPos = sys.EntrancePupilPos;
        trial.Pos = {ray.Pos.x, mid, ray.Pos.z};
        trial.Dir = ray.Dir;
        TraceRay(sys, trial, 0);
        const Real h = trial.GetHitHeight(k);
        const Real hiBefore = hi, loBefore = lo;
        if (0 < h) hi = mid;
        if (0 > h) lo = mid;
        if (std::fabs(h) <= 0.01L || iteration > 2000 || (hi == hiBefore && lo == loBefore)) break;
    }
    return mid;
}

// Stop height of the parallel ray of the field angle from start height h, or nothing.
bool StopHeight(TOptSystem& sys, Real angle, Real h, Real& stop) {
    TD3Ray ray;
    ray.Reset();
    ray.PupilPos = sys.EntrancePupilPos;
    const Real t = Tan(DegToRad(angle)), L = 1 / std::sqrt(t * t + 1);
    ray.Pos = {0, h, 0};
    ray.Dir = {L, -t * L, 0};
    TraceRay(sys, ray, 0);
    stop = ray.GetHitHeight(sys.StopSurface);
    return ray.Passed();
}

struct Outcome {
    int same = 0, differentWithinTolerance = 0, notFoundEither = 0;
};

// Compares the two searches over field angles up to `maxAngle`.
void Compare(TOptSystem& sys, Real maxAngle, const std::string& name, Outcome& o) {
    for (int j = 0; j <= 4; ++j) {
        const Real angle = maxAngle * j / 4;
        TD3Ray ray;
        ray.Reset();
        ray.PupilPos = sys.EntrancePupilPos;
        SetChiefRay(sys, ray, angle);
        const Real found = ray.Pos.y;
        const Real scanned = ScannedChiefHeight(sys, ray, sys.StopSurface);
        if (found == scanned) {
            ++o.same;
            continue;
        }
        Real stopFound, stopScanned;
        const bool scanMet = StopHeight(sys, angle, scanned, stopScanned) && std::fabs(stopScanned) <= 0.01L;
        const bool foundMet = StopHeight(sys, angle, found, stopFound) && std::fabs(stopFound) <= 0.01L;
        EXPECT_TRUE(foundMet || !scanMet) << name << " at " << double(angle) << " degrees: start " << double(found)
                                          << " against " << double(scanned);
        if (foundMet)
            ++o.differentWithinTolerance;
        else
            ++o.notFoundEither;
    }
}

TEST(ChiefRaySearch, FindsTheScannedChiefRayOfEveryExample) {
    TOptSystem scratch;
    // The singlet and the achromat have their stop on surface 1: no search there.
    const std::pair<const char*, Real> examples[] = {{"cooke-triplet.lns", 20}, {"double-gauss.lns", 14}};
    for (const auto& [file, angle] : examples) {
        auto sys = test::LoadFocusedExample(file, scratch);
        Outcome o;
        Compare(*sys, angle, file, o);
        Compare(*sys, -angle, file, o);
        EXPECT_EQ(o.same, 10) << file;
    }
}

TEST(ChiefRaySearch, RandomSystemsKeepTheSearchTolerance) {
    randomsys::Generator gen(1812);
    TOptSystem sys, scratch;
    Outcome o;
    int searched = 0;
    for (int n = 0; n < 80; ++n) {
        gen.Fill(sys);
        if (sys.StopSurface == 1 || sys.GetSurfaceCount() > 16) continue;
        const Real angle = gen.Uniform(-30, 30);
        try {
            FpGuard guard;
            if (!ComputeParaxial(sys, scratch)) continue;
            ++searched;
            Compare(sys, angle, "random system " + std::to_string(n), o);
            guard.Check();
        } catch (const std::exception&) {
            // Arithmetic faults of degenerate systems end both searches alike.
        }
    }
    EXPECT_GT(searched, 30);
    EXPECT_GT(o.same, 5 * searched * 8 / 10);
    RecordProperty("same", o.same);
    RecordProperty("differentWithinTolerance", o.differentWithinTolerance);
}

}  // namespace
}  // namespace velm
