#pragma once
#include <vector>

#include "platform/Real.h"

namespace velm {

struct TLineWavefront;

constexpr int FringeZernikeTerms = 37;

// Fringe (University of Arizona) Zernike polynomial j = 1..37 at a point of the unit
// pupil: x sagittal (z), y meridional, so Z2 = rho cos theta is the sagittal tilt and
// Z3 the meridional one, Z4 = 2 rho^2 - 1 the defocus. Not normalised: each term is 1
// at the rim where its angular factor is 1.
Real FringeZernike(int j, Real x, Real y);

// Least-squares fit of the first `terms` fringe terms to the wavefront (waves, nothing
// removed), weighted by the samples' areas. Element j - 1 holds the coefficient of Zj.
std::vector<Real> FitFringeZernike(const TLineWavefront& w, int terms = FringeZernikeTerms);

}  // namespace velm
