#pragma once
#include <vector>

#include "platform/Real.h"

namespace velm {

// Sampling of the circular pupil (radius 1 in normalised launch-plane coordinates) by a
// rectangular grid of cells centred on the axis. A cell that the rim crosses keeps the
// part of its area inside the circle as its weight and its sample point moves to the
// centroid of that part, so that the ray drawn for it starts inside the pupil and the
// sampled pupil has the area and the edge of the circle, not of a staircase.
struct TPupilGrid {
    int SamplesY = 0, SamplesZ = 0;  // cells along y (meridional) and z (sagittal)
    Real StepY = 0, StepZ = 0;       // cell size
    // Per cell, index iy * SamplesZ + iz: the part inside the pupil (0..1) and the sample point.
    std::vector<double> Coverage, PointY, PointZ;

    int Index(int iy, int iz) const { return iy * SamplesZ + iz; }
    int Count() const { return SamplesY * SamplesZ; }
    // Centre of cell iy (iz): the grid is symmetric about 0.
    Real CentreY(int iy) const { return (iy - (SamplesY - 1) / Real(2)) * StepY; }
    Real CentreZ(int iz) const { return (iz - (SamplesZ - 1) / Real(2)) * StepZ; }
};

// The grid whose cells of stepY x stepZ just cover the pupil (both steps at most 2).
TPupilGrid MakePupilGrid(Real stepY, Real stepZ);

}  // namespace velm
