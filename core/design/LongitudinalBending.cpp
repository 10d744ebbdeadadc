/*
 * Evaluates the real-ray aberration curves of a system and reuses that evaluation for two trial
 * changes: bending one pair of curvatures, or scaling one medium's thickness.
 * EvaluateLongitudinalCurves runs the paraxial trace first, then the spherical aberration and
 * sine-condition curves, then both field curves and the distortion from a single chief-ray search.
 * Each trial starts by copying `current` into `work`, so repeated trials never stack on each
 * other, and `scratch` is reused by every evaluation. CurvePlotPoints turns one curve into pixel
 * points for drawing.
 */
#include "design/LongitudinalBending.h"

#include <cmath>

#include "design/BendRule.h"
#include "design/DesignEvaluation.h"
#include "platform/Messages.h"
#include "trace/D3Ray.h"

namespace velm {

namespace {

// Sets every sample of every curve to v. It is used with 0 to clear the buffers and with
// FailedRayMark to flag a failed evaluation.
void MarkAll(LongitudinalCurves& c, Real v) {
    for (TAberrationCurve& line : c.SA) line.fill(v);
    c.SineCondition.fill(v);
    c.Tan.fill(v);
    c.Sag.fill(v);
    c.Dist.fill(v);
}

}  // namespace

bool EvaluateLongitudinalCurves(TOptSystem& sys, TOptSystem& scratch, Real fieldAngle, LongitudinalCurves& curves) {
    // Fresh buffers: samples a routine does not write must not keep an earlier system's values.
    MarkAll(curves, 0);
    // Missing is set before any curve routine runs. On failure every sample carries FailedRayMark,
    // so CurvePlotPoints stops at point 1 and draws nothing.
    curves.Missing = !ParaxialSucceeded(sys, scratch);
    if (curves.Missing) {
        MarkAll(curves, FailedRayMark);
        return false;
    }
    SphericalAberrationCurves(sys, curves.SA, curves.SineCondition);
    // Both field curves trace the same chief rays: searched once.
    TChiefRays chief;
    FindChiefRays(sys, fieldAngle, chief);
    AstigmatismCurves(sys, curves.Tan, curves.Sag, chief);
    DistortionCurve(sys, curves.Dist, chief);
    return true;
}

BendEvaluation BendForCurves(TOptSystem& work, const TOptSystem& current, TOptSystem& scratch, int base, int opposite,
                             double rate, Real fieldAngle, LongitudinalCurves& curves) {
    ShowEachMessageOnce once;
    work.Assign(current);
    ParaxialSucceeded(work, scratch);  // the pupils the bent system's beam search starts from
    const Real cb = work.Surface(base).Curvature;
    const Real co = work.Surface(opposite).Curvature;
    // The shift is |reference| times rate. For example, a reference of 0.02 with rate 0.1 hands
    // ShiftElement a shift of 0.002. A rate of 0 gives a shift of 0.
    const BentPair pair = ShiftElement(cb, co, std::fabs(BendingReference(cb, co)) * rate);
    WriteCurvature(work.Surface(base), pair.Base);
    WriteCurvature(work.Surface(opposite), pair.Opposite);
    EvaluateLongitudinalCurves(work, scratch, fieldAngle, curves);
    return {pair.Base, pair.Opposite};
}

Real ScaleSpacingForCurves(TOptSystem& work, const TOptSystem& current, TOptSystem& scratch, int medium, Real rate,
                           Real fieldAngle, LongitudinalCurves& curves) {
    ShowEachMessageOnce once;
    work.Assign(current);
    ParaxialSucceeded(work, scratch);
    const Real t = work.Medium(medium).Thickness;
    // Computes t·(1 + rate); for example, t = 5 with rate 0.2 gives 6.
    const Real newThickness = t * rate + t;
    work.Medium(medium).Thickness = newThickness;
    EvaluateLongitudinalCurves(work, scratch, fieldAngle, curves);
    return newThickness;
}

std::vector<GraphPoint> CurvePlotPoints(const TAberrationCurve& curve, int w, int h, int margin, Real scale) {
    std::vector<GraphPoint> points;
    const int base = h - margin;
    for (int p = 1; p <= CurveSamples; ++p) {
        if (IsFailedMark(curve[p])) break;
        // Rows step by base/39, so point 1 lands on the base line and point 40 lands at y = 0. For
        // example, h = 400 and margin = 20 give base 380 and a step of about 9.74 pixels.
        const int y = base - TruncPixel(static_cast<Real>(base) / 39 * (p - 1));
        // A value equal to `scale` is offset by w/4. For example, with w = 400 and scale 0.5, a
        // value of 0.25 becomes 50 pixels and x = 250.
        const int x = w / 2 + TruncPixel(curve[p] / (scale / (w * 0.25L)));
        points.push_back({x, y});
    }
    return points;
}

}  // namespace velm
