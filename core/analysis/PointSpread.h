#pragma once
#include <cstddef>
#include <vector>

#include "platform/Real.h"

namespace velm {

struct TDiffractionRays;

// The point spread function on the image plane, by FFT of the pupil function of every
// line (amplitude: the sample's area; phase: the wavefront), the lines added with their
// weights as incoherent light of those energies.
struct TPsf {
    int Side = 0;      // samples per side
    Real Spacing = 0;  // mm between samples, the same along y and z
    // Side x Side values, row r along y and column c along z: the sample lies at
    // ((r - Side/2) Spacing, (c - Side/2) Spacing) from the reference point (the first
    // line's chief ray). Scaled so that the aberration-free PSF of the same pupil and
    // lines has its peak at 1.
    std::vector<double> Intensity;
    Real Strehl = 0;            // peak of the PSF against the aberration-free peak
    Real PeakY = 0, PeakZ = 0;  // where the peak lies, from the reference point (mm)
    Real CentroidY = 0, CentroidZ = 0;  // centre of the light, from the reference point (mm)
    // Part of the light in the outer eighth of the field on every side: more than a few
    // per cent means the pupil is sampled too coarsely for the wavefront (the PSF wraps).
    Real EdgeEnergy = 0;

    double at(int row, int col) const { return Intensity[static_cast<size_t>(row) * Side + col]; }
};

// The PSF and its Strehl ratio. The peak is searched from the brightest sample with
// direct sums of the pupil function, so the ratio does not depend on the image sampling.
TPsf ComputePsf(const TDiffractionRays& rays);

}  // namespace velm
