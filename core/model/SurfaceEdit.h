#pragma once
#include "model/OptSystem.h"

namespace velm {

// Removes surface s (1..N) of a system with N >= 2 surfaces. The medium before
// the removed surface is dropped and the one after it takes its place, so the
// gap after surface s - 1 gets the thickness and glass of the old gap after s.
// `scratch` receives a copy of the system first and is overwritten.
void DeleteSurface(TOptSystem& sys, TOptSystem& scratch, int s);

// Inserts a new flat surface at position r (1..N): it comes after surface r - 1
// (first when r = 1), takes the diameter of the surface it pushes back, and the
// gap it splits is duplicated behind it with the same thickness and glass.
// A system of 64 surfaces has no room: ERangeError, the system unchanged.
// `scratch` receives a copy of the system first and is overwritten.
void InsertSurface(TOptSystem& sys, TOptSystem& scratch, int r);

}  // namespace velm
