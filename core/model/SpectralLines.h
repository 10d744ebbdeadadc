#pragma once
#include "platform/Real.h"

namespace velm {

// Wavelengths in air of the ten spectral lines in storage order d, C, F, g, e,
// h, i, r, s, t, in micrometres: the Fraunhofer and mercury lines the glass makers quote
// their indices at.
extern const Real LineWavelengthMicrons[10];

// Wavelength of line index 0..9 in the length unit of the diffraction analysis
// (millimetres); a range error outside.
Real LineWavelengthMm(int line);

}  // namespace velm
