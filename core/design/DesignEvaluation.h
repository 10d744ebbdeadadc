#pragma once
#include "model/OptSystem.h"
#include "platform/Real.h"

namespace velm {

// Small pieces shared by the bending and change-table computations.

// ComputeParaxial(sys, scratch). A failed trace has shown its message; the faults it
// handled do not end the command as well.
bool ParaxialSucceeded(TOptSystem& sys, TOptSystem& scratch);

// Sets a surface's curvature (and its radius with it); an unchanged curvature leaves the
// surface exactly as it was.
void WriteCurvature(TOpticalSurface& surface, Real curvature);

// True when v is a number that a single can hold.
bool FitsSingle(Real v);

// Pixel coordinate: truncation toward zero, held within a range any painter can take.
int TruncPixel(Real v);

}  // namespace velm
