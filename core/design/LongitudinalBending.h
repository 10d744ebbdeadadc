#pragma once
#include <vector>

#include "design/CoefficientBending.h"
#include "model/OptSystem.h"
#include "platform/Real.h"
#include "trace/AberrationCurves.h"

namespace velm {

// Bending an element, or scaling one spacing, while the real-ray aberration curves of the
// whole system are watched.

struct LongitudinalCurves {
    TLineCurves SA{};                  // spherical aberration per line index
    TAberrationCurve SineCondition{};  // offence against the sine condition
    TAberrationCurve Tan{};            // tangential field curve
    TAberrationCurve Sag{};            // sagittal field curve
    TAberrationCurve Dist{};           // distortion in percent
    // The paraxial trace of the last evaluation failed: every sample is FailedRayMark and
    // the first-order readouts have no value.
    bool Missing = false;
};

// ComputeParaxial(sys, scratch) and the curves at full-field angle `fieldAngle` (degrees),
// into freshly zeroed curves. False (curves all FailedRayMark) when the paraxial trace failed.
bool EvaluateLongitudinalCurves(TOptSystem& sys, TOptSystem& scratch, Real fieldAngle, LongitudinalCurves& curves);

struct BendEvaluation {
    Real NewBaseCurvature = 0;
    Real NewOppositeCurvature = 0;
};

// Copies `current` into `work`, bends surface `base` against `opposite` by `rate` (a
// fraction of the reference curvature) and evaluates the curves. A rate of 0 leaves the
// work copy equal to `current`.
BendEvaluation BendForCurves(TOptSystem& work, const TOptSystem& current, TOptSystem& scratch, int base, int opposite,
                             double rate, Real fieldAngle, LongitudinalCurves& curves);

// Copies `current` into `work`, scales the thickness of medium `medium` by 1 + rate and
// evaluates the curves. Returns the new thickness.
Real ScaleSpacingForCurves(TOptSystem& work, const TOptSystem& current, TOptSystem& scratch, int medium, Real rate,
                           Real fieldAngle, LongitudinalCurves& curves);

// Pixel points of a curve on a plot of width w and height h: point 1 on the base line
// `margin` pixels above the bottom, point 40 at the top; a value equal to `scale` lies a
// quarter of the width from the centre. The points end before the first failed sample.
std::vector<GraphPoint> CurvePlotPoints(const TAberrationCurve& curve, int w, int h, int margin, Real scale);

}  // namespace velm
