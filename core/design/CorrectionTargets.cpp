#include "design/CorrectionTargets.h"

#include "trace/Paraxial.h"

namespace velm {

void CorrectionCurves::Zero() {
    for (auto& c : SACurve) c.fill(0);
    SineCondition.fill(0);
    TanCurve.fill(0);
    SagCurve.fill(0);
    DistCurve.fill(0);
    for (auto& c : LateralColour) c.fill(0);
    Coefficients.Zero();
}

void EvaluateCurves(TOptSystem& sys, TOptSystem& scratch, Real fieldAngle, CorrectionCurves& c, bool lateralColour) {
    ComputeParaxial(sys, scratch);
    for (auto& curve : c.SACurve) curve.fill(0);
    c.SineCondition.fill(0);
    c.TanCurve.fill(0);
    c.SagCurve.fill(0);
    c.DistCurve.fill(0);
    for (auto& curve : c.LateralColour) curve.fill(0);
    SphericalAberrationCurves(sys, c.SACurve, c.SineCondition);
    // The field curves trace the same chief rays: searched once.
    TChiefRays chief;
    FindChiefRays(sys, fieldAngle, chief);
    AstigmatismCurves(sys, c.TanCurve, c.SagCurve, chief);
    DistortionCurve(sys, c.DistCurve, chief);
    if (lateralColour) LateralColourCurves(sys, c.LateralColour, chief);
}

void EvaluateCoefficients(TOptSystem& sys, TOptSystem& scratch, CorrectionCurves& c) {
    ComputeParaxial(sys, scratch);
    c.Coefficients.Zero();
    ThirdOrderCoefficients(sys, c.Coefficients);
}

}  // namespace velm
