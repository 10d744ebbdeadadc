#pragma once
#include <vector>

#include "platform/Real.h"

namespace velm {

struct TDiffractionRays;

// Modulation transfer at a list of frequencies (cycles per mm) on the image plane:
// tangential (modulation along y, the meridional direction) and sagittal (along z).
struct TMtfCurves {
    std::vector<Real> Frequencies;
    // The diffraction MTF: autocorrelation of the pupil function, the lines added with
    // their weights (with the lateral shifts of their images, so lateral colour counts).
    std::vector<Real> Tangential, Sagittal;
    // The diffraction limit: the same pupil (vignetting and obscuration included) free of
    // aberration.
    std::vector<Real> LimitTangential, LimitSagittal;
    // The geometric MTF of the same rays: the transform of their points on the image plane.
    std::vector<Real> GeometricTangential, GeometricSagittal;
    // Cut-off frequency 2 NA / lambda of the line that reaches furthest, for each direction.
    Real CutoffTangential = 0, CutoffSagittal = 0;
    // Frequency of a shift of one pupil sample: the resolution of the computed curve,
    // between whose points the values are interpolated linearly.
    Real FrequencyStep = 0;
};

// The MTF at the given frequencies (0 and above).
TMtfCurves ComputeDiffractionMtf(const TDiffractionRays& rays, const std::vector<Real>& frequencies);

// The MTF at every whole pupil-sample shift from 0 to beyond the cut-off: the curves to draw.
TMtfCurves DiffractionMtfCurves(const TDiffractionRays& rays);

// Frequencies 10, 20, ..., 100 cycles per mm.
std::vector<Real> DefaultMtfFrequencies();

}  // namespace velm
