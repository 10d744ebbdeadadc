#pragma once
#include "model/OptSystem.h"

namespace velm {

constexpr int FanAngleCount = 5;
constexpr int FanSampleCount = 50;

// Transverse ray aberrations on the image surface for five field angles
// a_n = (n - 1) / 4 x the largest angle: meridional fans for every line in use and
// sagittal half-fans for line 0, each relative to the chief ray of its angle and line 0.
// Index order: [line 0..9][angle 1..5][sample 1..50]; pupil coordinates [angle][sample].
// A sample whose ray failed holds FailedRayMark.
struct TLateralFans {
    Real Angles[FanAngleCount + 1] = {};
    Real Meridional[10][FanAngleCount + 1][FanSampleCount + 1] = {};
    Real Sagittal[10][FanAngleCount + 1][FanSampleCount + 1] = {};
    Real PupilY[FanAngleCount + 1][FanSampleCount + 1] = {};
    Real PupilZ[FanAngleCount + 1][FanSampleCount + 1] = {};

    void ClearAberrations();
    void SetAngles(Real largestAngle);
};

// Meridional fans: clears both aberration tables, spans each angle's fan from the
// lowest to the highest start height that passes, traces every line in use.
// `scratch` is overwritten (image-surface continuation).
void ComputeMeridionalFans(TOptSystem& sys, TOptSystem& scratch, Real largestAngle, TLateralFans& fans);

// Sagittal half-fans of line 0, from the pupil centre out to BeamDiameter / 2.
void ComputeSagittalFans(TOptSystem& sys, TOptSystem& scratch, Real largestAngle, TLateralFans& fans);

}  // namespace velm
