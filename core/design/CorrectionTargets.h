#pragma once
#include <array>

#include "model/OptSystem.h"
#include "platform/Real.h"
#include "trace/AberrationCurves.h"
#include "trace/ThirdOrder.h"

namespace velm {

// The curves and coefficient tables one evaluation of a system fills.
struct CorrectionCurves {
    TLineCurves SACurve{};
    TAberrationCurve SineCondition{};
    TAberrationCurve TanCurve{};
    TAberrationCurve SagCurve{};
    TAberrationCurve DistCurve{};
    TLineCurves LateralColour{};
    ThirdOrderTables Coefficients;

    void Zero();
};

// Paraxial computation (`scratch` is overwritten) and the real-ray curves at the field
// angle: spherical aberration with the sine condition, the two field curves,
// distortion and, when asked, lateral colour. A failed paraxial trace has shown its
// message; the curves are then computed from whatever the system holds.
void EvaluateCurves(TOptSystem& sys, TOptSystem& scratch, Real fieldAngle, CorrectionCurves& c,
                    bool lateralColour = true);
// Paraxial computation and the third-order coefficients.
void EvaluateCoefficients(TOptSystem& sys, TOptSystem& scratch, CorrectionCurves& c);

// Sample p (1..40) of a curve.
inline Real CurvePoint(const TAberrationCurve& curve, int p) { return curve[p]; }

}  // namespace velm
