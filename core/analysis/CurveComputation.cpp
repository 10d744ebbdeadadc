#include "analysis/CurveComputation.h"

#include "trace/D3Ray.h"

namespace velm {

void ComputeSphericalAberrationTab(TOptSystem& sys, TCurveTables& t) {
    t.SACurve = TLineCurves{};
    t.SineCondition = TAberrationCurve{};
    SphericalAberrationCurves(sys, t.SACurve, t.SineCondition);
}

void ComputeAstigmatismTab(TOptSystem& sys, TCurveTables& t, Real maxAngle) {
    t.TanCurve = TAberrationCurve{};
    t.SagCurve = TAberrationCurve{};
    AstigmatismCurves(sys, t.TanCurve, t.SagCurve, maxAngle);
}

void ComputeDistortionTab(TOptSystem& sys, TCurveTables& t, Real maxAngle) {
    t.DistCurve = TAberrationCurve{};
    DistortionCurve(sys, t.DistCurve, maxAngle);
}

void ComputeLateralColourTab(TOptSystem& sys, TCurveTables& t, Real maxAngle) {
    t.LatColour = TLineCurves{};
    LateralColourCurves(sys, t.LatColour, maxAngle);
    // The window plots the image of line 0 relative to each line: y_0 - y_i.
    for (auto& curve : t.LatColour)
        for (int j = 1; j <= CurveSamples; ++j)
            if (!IsFailedMark(curve[j])) curve[j] = 0 - curve[j];  // no -0 for a zero
}

int LeadingValidSamples(const TAberrationCurve& curve) {
    int n = 0;
    while (n < CurveSamples && !IsFailedMark(curve[n + 1])) ++n;
    return n;
}

}  // namespace velm
