#pragma once
#include <array>
#include <vector>

#include "design/DlsMerit.h"
#include "model/OptSystem.h"
#include "platform/Real.h"

namespace velm {

// The choices of the spot optimisation window and `velm-cli optimize` for the damped
// least-squares method.
struct TDlsSpotOptions {
    Real FieldAngle = 0;                           // full field, degrees
    std::vector<Real> FieldFractions{0, 0.7L, 1};  // fields of the ray grid
    std::vector<bool> Fixed;                       // by surface number: "FIX"
    bool VaryThickness = false;
    bool VaryConic = false;
    Real FocalLength = 0;      // the focal length to reach; 0 holds the start's
    Real MinThickness = 0;     // centre and edge thickness of every glass; 0: none
    Real MinBackFocus = 0;     // 0: none
    bool LastSpaceToFocus = false;
    int Cycles = 20;
};

// The spot rays of every line at the fields, equal weights, and the focal length held
// (weight 1 per length unit of focal-length error: a hundredth of a millimetre then costs
// as much as a spot of a hundredth of a millimetre RMS, which keeps it to far within
// 0.1 %), with the thickness and back-focus minimums asked for.
TDlsSettings SpotMeritSettings(const TOptSystem& start, const TDlsSpotOptions& options);

// The merit of the correction window: its fourteen targets, each weighted with the
// window's weight; focal length and back focus held at the start's values plus their
// wanted changes, the others driven to zero. The ray grid at the window's angle gives the
// RMS spot shown beside the merit.
TDlsSettings CorrectionMeritSettings(const TOptSystem& start, Real fieldAngle, const std::array<double, 14>& weights,
                                     Real focalChange, Real backFocusChange, const std::vector<bool>& fixed,
                                     int cycles);

}  // namespace velm
