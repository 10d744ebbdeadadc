#pragma once
#include "trace/AberrationCurves.h"

namespace velm {

// The four tables of the longitudinal aberration window, with the window's signs:
// lateral colour is y_0 - y_i. Values are FailedRayMark where the ray failed.
struct TCurveTables {
    TLineCurves SACurve{};
    TAberrationCurve SineCondition{};
    TAberrationCurve TanCurve{};
    TAberrationCurve SagCurve{};
    TAberrationCurve DistCurve{};
    TLineCurves LatColour{};

    void Clear() { *this = TCurveTables{}; }
};

// One computation per tab. Each clears its own tables first, so a rerun with fewer
// lines or a smaller field shows no values left from the previous run.
void ComputeSphericalAberrationTab(TOptSystem& sys, TCurveTables& t);
void ComputeAstigmatismTab(TOptSystem& sys, TCurveTables& t, Real maxAngle);
void ComputeDistortionTab(TOptSystem& sys, TCurveTables& t, Real maxAngle);
void ComputeLateralColourTab(TOptSystem& sys, TCurveTables& t, Real maxAngle);

// Number of leading samples (from sample 1) before the first missing one: the points a
// curve is drawn through.
int LeadingValidSamples(const TAberrationCurve& curve);

}  // namespace velm
