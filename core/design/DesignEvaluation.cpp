#include "design/DesignEvaluation.h"

#include <cfloat>
#include <cmath>

#include "platform/Errors.h"
#include "platform/FpGuard.h"
#include "trace/Paraxial.h"

namespace velm {

bool ParaxialSucceeded(TOptSystem& sys, TOptSystem& scratch) {
    FpGuard guard;
    if (ComputeParaxial(sys, scratch)) {
        guard.Check();
        return true;
    }
    try {
        guard.Check();  // clears what the failed trace raised
    } catch (const VelmError&) {
    }
    return false;
}

void WriteCurvature(TOpticalSurface& surface, Real curvature) {
    if (surface.Curvature == curvature) return;
    surface.SetCurvatureValue(curvature);
}

bool FitsSingle(Real v) { return std::fabs(v) <= FLT_MAX; }

int TruncPixel(Real v) {
    constexpr Real limit = 1000000;
    if (std::isnan(v)) return 0;
    if (v > limit) return static_cast<int>(limit);
    if (v < -limit) return -static_cast<int>(limit);
    return static_cast<int>(v);
}

}  // namespace velm
