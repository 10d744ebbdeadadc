#pragma once
// Small optical systems built in code for the ray-trace tests.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>

#include "model/OptSystem.h"
#include "trace/D3Ray.h"

// EXPECT_NEAR works in double; the trace is checked in extended precision.
#define EXPECT_CLOSE(a, b, tol) EXPECT_TRUE(::velm::tracetest::CloseTo((a), (b), (tol), #a, #b))

namespace velm::tracetest {

inline ::testing::AssertionResult CloseTo(long double a, long double b, long double tol, const char* ea,
                                         const char* eb) {
    if (std::fabs(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ea << " = " << a << ", " << eb << " = " << b << ", difference "
                                         << std::fabs(a - b) << " > " << tol;
}

inline std::unique_ptr<TOptSystem> MakeSystem(int surfaces) {
    auto s = std::make_unique<TOptSystem>();
    s->SetSurfaceCount(static_cast<uint8_t>(surfaces));
    s->SetWavelengthCount(1);
    s->EntrancePupilPos = 0;
    for (int k = 1; k <= surfaces; ++k) s->Surface(k).Diameter = 1000;
    return s;
}

inline void SetIndex(TOptSystem& s, int medium, Real n) {
    for (int l = 0; l < 10; ++l) s.Medium(medium).Index[l] = n;
}

inline void SetCurvature(TOptSystem& s, int k, Real c) { s.Surface(k).SetCurvatureValue(c); }

// A fresh record set up for a parallel ray at height h with direction (L, M, N).
inline void Launch(TD3Ray& ray, const TOptSystem& sys, Real y, Real z, Vec3 dir) {
    ray.Reset();
    ray.PupilPos = sys.EntrancePupilPos;
    ray.Pos = {0, y, z};
    const Real len = std::sqrt(Dot(dir, dir));
    ray.Dir = {dir.x / len, dir.y / len, dir.z / len};
}

// Where the ray (Pos, Dir) crosses the plane y = 0 (meridional rays).
inline Real AxisCrossing(const TD3Ray& ray) { return ray.Pos.x - ray.Pos.y * ray.Dir.x / ray.Dir.y; }

// Floating-point faults raised since the last ClearFaults.
inline void ClearFaults() { std::feclearexcept(FE_ALL_EXCEPT); }
inline bool Faulted() { return std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) != 0; }

}  // namespace velm::tracetest
