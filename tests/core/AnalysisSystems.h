#pragma once
// Small optical systems built in code for the analysis tests.
#include <gtest/gtest.h>

#include <memory>

#include "model/OptSystem.h"
#include "trace/Paraxial.h"

namespace velm::testsys {

inline void SetRadius(TOptSystem& s, int k, Real r) {
    s.Surface(k).Radius = r;
    s.Surface(k).Curvature = r >= 1e10L ? 0 : 1 / r;
    if (r >= 1e10L) s.Surface(k).Radius = FlatRadius;
}

inline void SetGlass(TOptSystem& s, int medium, Real nd, Real nC, Real nF) {
    Real* n = s.Medium(medium).Index;
    n[0] = nd;
    n[1] = nC;
    n[2] = nF;
}

// Paraxial trace as the paraxial window runs it, image plane moved to the paraxial focus.
inline void Paraxial(TOptSystem& s, TOptSystem& scratch) {
    ASSERT_TRUE(ComputeParaxial(s, scratch));
    s.ImageDistance = s.BackFocus[0];
}

// Biconvex BK7-like singlet, f about 48, three lines (d, C, F), object at infinity.
inline std::unique_ptr<TOptSystem> Singlet(TOptSystem& scratch, int lines = 3) {
    auto s = std::make_unique<TOptSystem>();
    s->SetSurfaceCount(2);
    s->SetWavelengthCount(lines);
    SetRadius(*s, 1, 50);
    SetRadius(*s, 2, -50);
    s->Surface(1).Diameter = 20;
    s->Surface(2).Diameter = 20;
    s->Medium(1).Thickness = 5;
    SetGlass(*s, 1, 1.5168L, 1.51432L, 1.52238L);
    s->StopSurface = 1;
    Paraxial(*s, scratch);
    return s;
}

// Concave paraboloid mirror (R = -200, f = 100), aperture 40, one line; or of focal
// length f and aperture d with several lines.
inline std::unique_ptr<TOptSystem> Paraboloid(TOptSystem& scratch, Real f = 100, Real d = 40, int lines = 1) {
    auto s = std::make_unique<TOptSystem>();
    s->SetSurfaceCount(1);
    s->SetWavelengthCount(lines);
    SetRadius(*s, 1, -2 * f);
    s->Surface(1).Diameter = d;
    s->Surface(1).ConicOn = 1;
    s->Surface(1).Conic = 0;
    for (int line = 0; line < 10; ++line) s->Medium(1).Index[line] = -1;
    s->StopSurface = 1;
    Paraxial(*s, scratch);
    return s;
}

}  // namespace velm::testsys
