#pragma once
#include <array>

#include "model/OptSystem.h"
#include "model/Vec3.h"
#include "platform/Real.h"

namespace velm {

// Real-ray longitudinal aberration curves sampled at 40 points. Sample 1 is the axis
// (pupil height 0 or field angle 0); samples 2..40 come from traced rays. Field
// samples are a_j = aMax (j - 1) / 39 degrees, pupil samples h_j = (j - 1) D / 2 / 39.
// A sample whose ray failed holds FailedRayMark. All four need a successful paraxial
// computation of `sys` first (BackFocus, FocalLength, EntrancePupilPos, BeamDiameter).
constexpr int CurveSamples = 40;
using TAberrationCurve = std::array<Real, CurveSamples + 1>;  // [1..40]; slot 0 unused
using TLineCurves = std::array<TAberrationCurve, 10>;         // by line index 0..9

// Field angle of sample j (1..40) in degrees.
inline Real CurveFieldAngle(Real aMax, int j) { return aMax * (j - 1) / 39; }

// Longitudinal spherical aberration of every line in use (axial crossing of the final
// ray relative to BackFocus[0]; sample 1 is BackFocus[i] - BackFocus[0]) and the
// offence against the sine condition of line 0 (0 throughout for a finite object).
void SphericalAberrationCurves(TOptSystem& sys, TLineCurves& sa, TAberrationCurve& osc);

// The chief rays of the field samples a_j, j = 2..40 (start point and direction as
// SetChiefRay gives them): the field curves below all trace them, and a caller that
// computes several of the curves searches them once.
struct TChiefRays {
    std::array<Real, CurveSamples + 1> Angle{};
    std::array<Vec3, CurveSamples + 1> Pos{}, Dir{};
};
void FindChiefRays(TOptSystem& sys, Real aMax, TChiefRays& chief);

// Tangential and sagittal focus of the chief ray's differential pencils relative to
// BackFocus[0], line 0.
void AstigmatismCurves(TOptSystem& sys, TAberrationCurve& tan, TAberrationCurve& sag, Real aMax);
void AstigmatismCurves(TOptSystem& sys, TAberrationCurve& tan, TAberrationCurve& sag, const TChiefRays& chief);

// Distortion in percent of the chief ray's height in the paraxial image plane of
// line 0. Samples with an ideal height of 0 keep the caller's values.
void DistortionCurve(TOptSystem& sys, TAberrationCurve& dist, Real aMax);
void DistortionCurve(TOptSystem& sys, TAberrationCurve& dist, const TChiefRays& chief);

// Lateral colour y_i - y_0 of every line in use against line 0, both in the paraxial
// image plane of line 0. lat[0] is 0 wherever line 0's chief ray passed.
void LateralColourCurves(TOptSystem& sys, TLineCurves& lat, Real aMax);
void LateralColourCurves(TOptSystem& sys, TLineCurves& lat, const TChiefRays& chief);

}  // namespace velm
