#pragma once
#include "model/OptSystem.h"

namespace velm {

// Result tables of the third-order coefficients, rows 1..65 (row N + 1 holds the sums).
// Mono columns 1..7: I, II, III, P, V, III + P, and (sum row only) the focal length.
// Chroma columns 1..2: axial colour L, lateral colour T.
struct ThirdOrderTables {
    Real Mono[66][8];
    Real Chroma[66][3];
    ThirdOrderTables() { Zero(); }
    void Zero();
};

// Seidel coefficients of surfaces 1..N normalised to f = FocalLength[0]; run after a
// successful paraxial trace. Rows beyond the sum row are left as the caller set them.
void ThirdOrderCoefficients(const TOptSystem& sys, ThirdOrderTables& tables);

}  // namespace velm
