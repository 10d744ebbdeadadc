#pragma once
#include <cmath>

#include "platform/Real.h"

namespace velm {

// Bending an element moves the curvature of its base surface and lets the opposite surface
// follow so that the difference of the two curvatures, and with it the power of a thin
// element, stays the same. The step is a fraction of the base curvature, or of the opposite
// one when the base surface is flat.
inline Real BendingReference(Real base, Real opposite) { return base != 0 ? base : opposite; }

struct BentPair {
    Real Base;
    Real Opposite;
};

// The pair after moving the base curvature by `shift`. The opposite curvature is moved by
// the same amount (rather than recomputed from the difference), so that a shift of 0 gives
// back both curvatures bit for bit.
inline BentPair ShiftElement(Real base, Real opposite, Real shift) {
    const Real newBase = base + shift;
    return {newBase, opposite + (newBase - base)};
}

}  // namespace velm
